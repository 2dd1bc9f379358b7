// SCSI pass-through through the layer, against the tests' stand-in disk: the commands a disk
// of S-byte blocks answers, the sense data of its faults, the call's refusals and limits, and
// what the same disk shows to ordinary reads and the geometry query. Both backends run these.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/aligned_buffer.h"
#include "platform/little_endian.h"
#include "platform/scsi_pass_through.h"
#include "platform/winapi.h"
#include "support/image_files.h"
#include "support/scoped_device_map.h"
#include "support/scoped_handle.h"
#include "support/scsi_disk.h"
#include "support/temp_dir.h"

using namespace varnel;

using namespace win;

namespace {

// Sixty-four blocks per disk, so the last block is 63: READ CAPACITY must report 63, Read16(63, 1)
// reads the final block, and Read10(60, 5) asks for blocks 60 to 64, one past the end.
constexpr std::uint64_t kBlocks = 64;
// The name the disk is opened by. The map each StandInDisk installs holds that one disk only, so
// it is the first and only drive.
constexpr const char* kDisk = "\\\\.\\PhysicalDrive0";

using Cdb = std::vector<BYTE>;

// READ(10) with opcode 0x28: block address big-endian in bytes 2 to 5, block count big-endian in
// bytes 7 and 8. For example, Read10(3, 5) gives bytes 2 to 5 of 00 00 00 03 and bytes 7 and 8 of
// 00 05.
Cdb Read10(std::uint32_t block, std::uint16_t blocks) {
    return {0x28,
            0,
            static_cast<BYTE>(block >> 24),
            static_cast<BYTE>(block >> 16),
            static_cast<BYTE>(block >> 8),
            static_cast<BYTE>(block),
            0,
            static_cast<BYTE>(blocks >> 8),
            static_cast<BYTE>(blocks),
            0};
}

// READ(16) with opcode 0x88 and every other byte zero unless set.
Cdb Read16(std::uint64_t block, std::uint32_t blocks) {
    Cdb cdb(16, 0);
    cdb[0] = 0x88;
    for (int i = 0; i < 8; ++i) {
        // The eight address bytes go most significant first. For i = 0 the shift is 56 and cdb[2]
        // gets the top byte; for i = 7 the shift is 0 and cdb[9] gets the lowest, so Read16(10, 7)
        // puts 10 in cdb[9].
        cdb[2 + i] = static_cast<BYTE>(block >> (56 - 8 * i));
    }
    for (int i = 0; i < 4; ++i) {
        // The four count bytes fill cdb[10] to cdb[13] the same way, so a count of 7 lands in
        // cdb[13].
        cdb[10 + i] = static_cast<BYTE>(blocks >> (24 - 8 * i));
    }
    return cdb;
}

const Cdb kTestUnitReady = {0x00, 0, 0, 0, 0, 0};
// Byte 4 is the allocation length, 36, which is the length the tests give its data buffer.
const Cdb kInquiry = {0x12, 0, 0, 0, 36, 0};
const Cdb kReadCapacity10 = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Service action 0x10 in byte 1 and allocation length 32 in byte 13, the last of the big-endian
// length bytes 10 to 13.
const Cdb kReadCapacity16 = {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0};

// Builds the value most significant byte first. For example, bytes 00 00 00 3F give 63 and 00 00
// 02 08 give 520.
std::uint64_t BigEndian(const BYTE* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// What one pass-through call did.
struct Sent {
    bool ok = false;
    DWORD error = ERROR_SUCCESS;
    DWORD returned = 0;
    // Read back from the buffer after the call, so scsiStatus and dataTransferLength are the
    // values the call wrote, not the ones sent.
    layer::ScsiPassThroughDirect fields;  // as the call left them
    // Filled only when the call succeeded, with as many bytes as the returned senseInfoLength, so
    // an empty vector means the call reported no sense data.
    std::vector<BYTE> sense;              // the sense bytes it returned
};

// The usual buffer of a pass-through call around `cdb`, with `length` bytes of data at `data`.
struct Request {
    // One zeroed buffer is both input and output of DeviceIoControl: the structure at its start
    // and the sense bytes at kPassThroughSenseOffset inside it.
    std::array<BYTE, layer::kPassThroughBufferSize> buffer{};
    layer::ScsiPassThroughDirect fields;

    // The sense length and offset point into the request's own buffer. The data stays in the
    // caller's buffer and is reached only through dataBuffer, so `data` must outlive Send.
    Request(const Cdb& cdb, void* data, DWORD length, BYTE dataIn = SCSI_IOCTL_DATA_IN) {
        fields.cdbLength = static_cast<BYTE>(cdb.size());
        std::copy(cdb.begin(), cdb.end(), fields.cdb.begin());
        fields.dataIn = dataIn;
        fields.dataTransferLength = length;
        fields.dataBuffer = data;
        fields.timeOutValue = 30;
        fields.senseInfoLength = layer::kPassThroughSenseBytes;
        fields.senseInfoOffset = layer::kPassThroughSenseOffset;
    }

    // The fields are packed into the buffer on every send, so edits made to `fields` after
    // construction, as the refusal cases do, take effect. outSize can be shrunk below the buffer
    // to test the output-size checks.
    Sent Send(HANDLE handle, DWORD outSize = layer::kPassThroughBufferSize) {
        layer::PutScsiPassThroughDirect(buffer.data(), fields);
        Sent sent;
        sent.ok = DeviceIoControl(handle, IOCTL_SCSI_PASS_THROUGH_DIRECT, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), buffer.data(), outSize,
                                  &sent.returned, nullptr) != FALSE;
        // Taken right after the call and on success as well, since the AtTheLimit case expects
        // ERROR_SUCCESS here.
        sent.error = GetLastError();
        sent.fields = layer::GetScsiPassThroughDirect(buffer.data());
        if (sent.ok) {
            const BYTE* sense = buffer.data() + fields.senseInfoOffset;
            // The sense bytes start at the offset that was sent, but their count is the
            // senseInfoLength the call wrote back.
            sent.sense.assign(sense, sense + sent.fields.senseInfoLength);
        }
        return sent;
    }
};

// A disk of kBlocks blocks of S bytes, each block's bytes its own, as PhysicalDrive0, and a
// handle opened on it for reading and writing.
struct StandInDisk {
    // Declared before bytes and file because members are built in declaration order, and file's
    // initializer writes into dir.
    TempDir dir;
    std::string bytes;
    std::string file;
    // Optional so the disk and map are built in the body, after the image file exists. Destruction
    // runs in reverse: the handle closes before the map and disk go away.
    std::optional<ScopedScsiDisk> disk;
    std::optional<ScopedDeviceMap> map;
    ScopedHandle handle;

    // The image is kBlocks blocks of the chosen size: 64 × 520 = 33280 bytes for 520-byte blocks.
    explicit StandInDisk(ScsiDiskOptions options, DWORD access = GENERIC_READ | GENERIC_WRITE)
        : bytes(Pattern(kBlocks * options.blockBytes)), file(dir.WriteFile("disk.img", bytes)) {
        disk.emplace(file, std::move(options));
        DeviceMap devices;
        devices.disks.push_back(disk->Entry());
        map.emplace(devices);
        // Opened only after the map is installed so the drive name resolves. It can still fail,
        // which is why every test asserts on the handle first.
        handle.Reset(OpenShared(kDisk, access, OPEN_EXISTING));
    }

    // The expected bytes of `count` blocks from `first`: Blocks(3, 5, 512) is bytes 1536 to 4095
    // of the image.
    std::string Blocks(std::uint64_t first, std::uint64_t count, std::uint32_t blockBytes) const {
        return bytes.substr(first * blockBytes, count * blockBytes);
    }
};

// A command and how the disk ends it.
struct CommandCase {
    const char* name;
    std::uint32_t blockBytes;
    Cdb cdb;
    DWORD length;  // the data buffer's bytes
    BYTE status;
    // Compared with the low four bits of sense byte 2.
    BYTE senseKey;  // with CHECK CONDITION
    // Compared with sense byte 12.
    BYTE asc;
    // The dataTransferLength the call leaves; it can be less than `length` when a read stops
    // early.
    DWORD transferred;
    // READ: the blocks the data buffer must hold, from the first; INQUIRY and READ CAPACITY:
    // nothing (checked by the test's own lines).
    std::optional<std::uint64_t> firstBlock{};
    // When set, the sense's valid bit must be on and bytes 3 to 6 must hold this block; when
    // empty, the bit must be off.
    std::optional<std::uint64_t> information{};  // the sense's information field, when valid
    // Blocks the disk fails with a medium error when a read reaches them.
    std::vector<std::uint64_t> mediumErrors{};
    bool refuseReadCapacity16 = false;
};

// gtest prints the case by its name in failure messages.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class StandInCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(StandInCommands, AnswerAsTheDiskWould) {
    const CommandCase& c = GetParam();
    ScsiDiskOptions options;
    options.blockBytes = c.blockBytes;
    options.mediumErrors = c.mediumErrors;
    options.refuseReadCapacity16 = c.refuseReadCapacity16;
    StandInDisk disk(options);
    ASSERT_GE(disk.handle.Get(), 0);
    // The data buffer is exactly the case's length and 4096-aligned. For TestUnitReady its length
    // is 0.
    AlignedBuffer data(c.length, 4096);
    Request request(c.cdb, data.Data(), c.length);
    const Sent sent = request.Send(disk.handle.Get());
    ASSERT_TRUE(sent.ok) << "error " << sent.error;
    EXPECT_EQ(sent.fields.scsiStatus, c.status);
    EXPECT_EQ(sent.fields.dataTransferLength, c.transferred);
    if (c.status == SCSISTAT_CHECK_CONDITION) {
        // Fourteen bytes are needed to reach byte 12 and the byte after it.
        ASSERT_GE(sent.sense.size(), 14u);
        // With sense data the call returns everything up to the end of the sense bytes; without
        // it, only the structure (see the else branch).
        EXPECT_EQ(sent.returned, layer::kPassThroughSenseOffset + sent.sense.size());
        EXPECT_EQ(sent.sense[2] & 0x0F, c.senseKey);
        EXPECT_EQ(sent.sense[12], c.asc);
        EXPECT_EQ((sent.sense[0] & 0x80) != 0, c.information.has_value());
        if (c.information) {
            EXPECT_EQ(BigEndian(&sent.sense[3], 4), *c.information);
        }
    } else {
        EXPECT_TRUE(sent.sense.empty());
        EXPECT_EQ(sent.returned, SCSI_PASS_THROUGH_DIRECT_SIZE);
    }
    // Only read cases set firstBlock. For NoBlocks, transferred is 0, so two empty strings are
    // compared.
    if (c.firstBlock) {
        const std::string got(reinterpret_cast<const char*>(data.Data()), c.transferred);
        EXPECT_TRUE(
            SameBytes(got, disk.Blocks(*c.firstBlock, c.transferred / c.blockBytes, c.blockBytes)));
    }
}

constexpr BYTE kGood = SCSISTAT_GOOD;
constexpr BYTE kCheck = SCSISTAT_CHECK_CONDITION;

// Fields in order: name, block size, CDB, buffer length, status, sense key, ASC, bytes
// transferred, first block, information, medium errors, and refusal of READ CAPACITY(16). For
// MediumErrorInside, Read10(2, 6) covers blocks 2 to 7; blocks 2 and 3 arrive (2 × 520 bytes),
// block 4 is named, and block 9 lies outside the read. PastTheEnd runs past block 63, and
// BufferTooSmallForTheBlocks gives 520 bytes for two blocks of 520.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInCommands,
    ::testing::Values(
        CommandCase{"Read10Of512", 512, Read10(3, 5), 5 * 512, kGood, 0, 0, 5 * 512, 3},
        CommandCase{"Read10Of520", 520, Read10(0, 64), 64 * 520, kGood, 0, 0, 64 * 520, 0},
        CommandCase{"Read16Of522", 522, Read16(10, 7), 7 * 522, kGood, 0, 0, 7 * 522, 10},
        CommandCase{"Read16Of528", 528, Read16(63, 1), 528, kGood, 0, 0, 528, 63},
        CommandCase{"Read16Of4096", 4096, Read16(1, 2), 2 * 4096, kGood, 0, 0, 2 * 4096, 1},
        CommandCase{"NoBlocks", 520, Read10(5, 0), 520, kGood, 0, 0, 0, 5},
        // A medium error: the blocks before the bad one arrive, the sense names it.
        CommandCase{"MediumErrorInside",
                    520,
                    Read10(2, 6),
                    6 * 520,
                    kCheck,
                    3,
                    0x11,
                    2 * 520,
                    2,
                    4,
                    {4, 9}},
        CommandCase{"MediumErrorFirst", 528, Read16(4, 3), 3 * 528, kCheck, 3, 0x11, 0, 4, 4, {4}},
        CommandCase{"MediumErrorAfter",
                    520,
                    Read10(0, 4),
                    4 * 520,
                    kGood,
                    0,
                    0,
                    4 * 520,
                    0,
                    std::nullopt,
                    {4}},
        CommandCase{"PastTheEnd", 520, Read10(60, 5), 5 * 520, kCheck, 5, 0x21, 0},
        CommandCase{"BufferTooSmallForTheBlocks", 520, Read10(0, 2), 520, kCheck, 5, 0x24, 0},
        CommandCase{"UnknownCommand", 520, Cdb{0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 520, kCheck, 5,
                    0x20, 0},
        CommandCase{"ReadCapacity16Refused",
                    520,
                    kReadCapacity16,
                    32,
                    kCheck,
                    5,
                    0x20,
                    0,
                    std::nullopt,
                    std::nullopt,
                    {},
                    true},
        CommandCase{"TestUnitReady", 520, kTestUnitReady, 0, kGood, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// READ CAPACITY(10) and (16) and INQUIRY: the data the engine reads the disk's size from.
class StandInCapacity : public ::testing::TestWithParam<std::uint32_t> {};

// The same READ CAPACITY data layout is checked for each block size, including sizes Linux does
// not serve.
TEST_P(StandInCapacity, TellsTheLastBlockAndTheBlockLength) {
    const std::uint32_t blockBytes = GetParam();
    ScsiDiskOptions options;
    options.blockBytes = blockBytes;
    StandInDisk disk(options);
    ASSERT_GE(disk.handle.Get(), 0);
    // One 512-byte buffer is reused for all three commands; each writes its answer from the start.
    AlignedBuffer data(512, 512);
    for (const Cdb& cdb : {kReadCapacity10, kReadCapacity16}) {
        const bool sixteen = cdb[0] == 0x9E;
        // READ CAPACITY(10) answers with 8 bytes and (16) with 32, and each transfer must be
        // exactly that length.
        const DWORD length = sixteen ? 32 : 8;
        Request request(cdb, data.Data(), length);
        const Sent sent = request.Send(disk.handle.Get());
        ASSERT_TRUE(sent.ok);
        EXPECT_EQ(sent.fields.scsiStatus, SCSISTAT_GOOD);
        EXPECT_EQ(sent.fields.dataTransferLength, length);
        EXPECT_EQ(BigEndian(data.Data(), sixteen ? 8 : 4), kBlocks - 1);
        // The block length follows the last-block address: at byte 4 for the 10-byte form and at
        // byte 8 for the 16-byte form.
        EXPECT_EQ(BigEndian(data.Data() + (sixteen ? 8 : 4), 4), blockBytes);
    }
    Request inquiry(kInquiry, data.Data(), 36);
    const Sent sent = inquiry.Send(disk.handle.Get());
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.fields.dataTransferLength, 36u);
    // The low five bits of INQUIRY byte 0 are the peripheral device type.
    EXPECT_EQ(data.Data()[0] & 0x1F, 0);  // a disk: direct access block device
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, StandInCapacity, ::testing::Values(512, 520, 522, 528, 4096));

TEST(StandInDisk, GoneMediumAnswersNotReadyFromThenOn) {
    ScsiDiskOptions options;
    options.blockBytes = 520;
    // The medium goes away once a read reaches block 20.
    options.goneAtBlock = 20;
    StandInDisk disk(options);
    ASSERT_GE(disk.handle.Get(), 0);
    AlignedBuffer data(8 * 520, 4096);
    struct Step {
        Cdb cdb;
        DWORD length;
        BYTE status;
        DWORD transferred;
    };
    // Read10(12, 8) covers blocks 12 to 19 and succeeds. Read10(16, 8) covers 16 to 23, reaches 20
    // and fails with nothing transferred, unlike a medium error, which hands over the blocks
    // before it. After that, block 0 fails too.
    const std::vector<Step> steps = {
        {Read10(12, 8), 8 * 520, SCSISTAT_GOOD, 8 * 520},       // up to the block before it
        {Read10(16, 8), 8 * 520, SCSISTAT_CHECK_CONDITION, 0},  // reaching it
        {Read10(0, 1), 520, SCSISTAT_CHECK_CONDITION, 0},       // anything after
        {kTestUnitReady, 0, SCSISTAT_CHECK_CONDITION, 0},
        {kReadCapacity10, 8, SCSISTAT_CHECK_CONDITION, 0},
        {kInquiry, 36, SCSISTAT_GOOD, 36},  // a disk answers INQUIRY without its medium
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Request request(steps[i].cdb, data.Data(), steps[i].length);
        const Sent sent = request.Send(disk.handle.Get());
        ASSERT_TRUE(sent.ok) << "step " << i;
        EXPECT_EQ(sent.fields.scsiStatus, steps[i].status) << "step " << i;
        EXPECT_EQ(sent.fields.dataTransferLength, steps[i].transferred) << "step " << i;
        if (steps[i].status == SCSISTAT_CHECK_CONDITION) {
            ASSERT_GE(sent.sense.size(), 14u) << "step " << i;
            EXPECT_EQ(sent.sense[2] & 0x0F, 2) << "step " << i;  // NOT READY
            EXPECT_EQ(sent.sense[12], 0x3A) << "step " << i;     // medium not present
        }
    }
    EXPECT_TRUE(disk.disk->Gone());
    // Only the three read commands are recorded, in order, the failing ones included; the other
    // commands do not appear.
    const std::vector<ScsiRead> reads = {{12, 8}, {16, 8}, {0, 1}};
    EXPECT_EQ(disk.disk->Reads(), reads);
}

// The call's own refusals, before any command reaches the disk.
struct RefusalCase {
    const char* name;
    DWORD access;
    // Edits the prepared fields after the Request is built and before Send packs them.
    std::function<void(layer::ScsiPassThroughDirect&)> change;
    // The output size handed to DeviceIoControl.
    DWORD outSize;
    DWORD error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class PassThroughRefusals : public ::testing::TestWithParam<RefusalCase> {};

// The disk's adapter takes 8 blocks of 512 bytes at 512-byte aligned addresses.
TEST_P(PassThroughRefusals, FailTheCallWithTheSystemsError) {
    const RefusalCase& c = GetParam();
    ScsiDiskOptions options;
    // A limit of 8 × 512 = 4096 bytes, which the default Read10(0, 8) of 4096 bytes meets exactly.
    // A mask of 511 requires the low nine address bits to be zero, and the 4096-aligned buffer
    // meets that.
    options.maximumTransferLength = 8 * 512;
    options.alignmentMask = 511;
    StandInDisk disk(options, c.access);
    ASSERT_GE(disk.handle.Get(), 0);
    AlignedBuffer data(16 * 512, 4096);
    Request request(Read10(0, 8), data.Data(), 8 * 512);
    c.change(request.fields);
    const Sent sent = request.Send(disk.handle.Get(), c.outSize);
    EXPECT_EQ(sent.ok, c.error == ERROR_SUCCESS);
    EXPECT_EQ(sent.error, c.error);
    // A refused call returns no bytes and never reaches the disk, so nothing is recorded as read.
    if (c.error != ERROR_SUCCESS) {
        EXPECT_EQ(sent.returned, 0u);
        EXPECT_TRUE(disk.disk->Reads().empty());
    }
}

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kFullSize = layer::kPassThroughBufferSize;

// UnalignedBuffer moves the address by 8, which the 511 mask rejects. WrongLength picks whichever
// of 44 and 56 is not the structure's size. SenseOutsideTheOutput gives an output that ends 8
// bytes past the sense offset, and SenseOverTheStructure puts the sense at offset 8, inside the
// structure.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassThroughRefusals,
    ::testing::Values(
        RefusalCase{"AtTheLimit", kReadWrite, [](auto&) {}, kFullSize, ERROR_SUCCESS},
        RefusalCase{"AboveTheLimit", kReadWrite,
                    [](auto& f) {
                        // The CDB's low count byte and the transfer length both change to 9 blocks
                        // (4608 bytes), so the two still agree and only the 4096-byte limit is
                        // broken.
                        f.cdb[8] = 9;
                        f.dataTransferLength = 9 * 512;
                    },
                    kFullSize, ERROR_INVALID_PARAMETER},
        RefusalCase{"UnalignedBuffer", kReadWrite,
                    [](auto& f) { f.dataBuffer = static_cast<char*>(f.dataBuffer) + 8; }, kFullSize,
                    ERROR_INVALID_PARAMETER},
        RefusalCase{"NoBuffer", kReadWrite, [](auto& f) { f.dataBuffer = nullptr; }, kFullSize,
                    ERROR_INVALID_PARAMETER},
        RefusalCase{"OpenedForReadingOnly", GENERIC_READ, [](auto&) {}, kFullSize,
                    ERROR_ACCESS_DENIED},
        RefusalCase{"WrongLength", kReadWrite,
                    [](auto& f) { f.length = SCSI_PASS_THROUGH_DIRECT_SIZE == 56 ? 44 : 56; },
                    kFullSize, ERROR_INSUFFICIENT_BUFFER},
        RefusalCase{"OutputSmallerThanTheStructure", kReadWrite, [](auto&) {},
                    SCSI_PASS_THROUGH_DIRECT_SIZE - 1, ERROR_INSUFFICIENT_BUFFER},
        RefusalCase{"SenseOutsideTheOutput", kReadWrite, [](auto&) {},
                    layer::kPassThroughSenseOffset + 8, ERROR_INVALID_PARAMETER},
        RefusalCase{"SenseOverTheStructure", kReadWrite, [](auto& f) { f.senseInfoOffset = 8; },
                    kFullSize, ERROR_INVALID_PARAMETER},
        RefusalCase{"CdbLongerThan16", kReadWrite, [](auto& f) { f.cdbLength = 17; }, kFullSize,
                    ERROR_INVALID_PARAMETER},
        RefusalCase{"UnknownDirection", kReadWrite, [](auto& f) { f.dataIn = 3; }, kFullSize,
                    ERROR_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandInDisk, AdapterDescriptorGivesTheLimits) {
    ScsiDiskOptions options;
    options.blockBytes = 520;
    options.maximumTransferLength = 65536;
    options.alignmentMask = 3;
    StandInDisk disk(options);
    ASSERT_GE(disk.handle.Get(), 0);
    // The query is built once for the adapter property and reused by every row.
    std::array<BYTE, STORAGE_PROPERTY_QUERY_SIZE> query{};
    layer::PutStoragePropertyQuery(query.data(), StorageAdapterProperty);
    struct Row {
        DWORD outSize;
        bool ok;
        DWORD returned;
    };
    // The whole descriptor; the bytes that fit, down to its 8-byte header; less is refused.
    for (const Row row :
         {Row{64, true, 32}, Row{20, true, 20}, Row{8, true, 8}, Row{7, false, 0}}) {
        std::array<BYTE, 64> out{};
        // Preset to 99 so the refused 7-byte row shows that the call writes 0.
        DWORD returned = 99;
        EXPECT_EQ(DeviceIoControl(disk.handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, query.data(),
                                  STORAGE_PROPERTY_QUERY_SIZE, out.data(), row.outSize, &returned,
                                  nullptr) != FALSE,
                  row.ok)
            << row.outSize;
        EXPECT_EQ(returned, row.returned) << row.outSize;
        if (row.ok) {
            // Bytes 4 to 7 of the header give the whole descriptor's size, 32, even when only 8 or
            // 20 bytes fit.
            EXPECT_EQ(GetLittleEndian<DWORD>(out.data(), 4), 32u) << row.outSize;
        }
        if (row.returned == 32) {
            // The limits are parsed only from the whole descriptor.
            EXPECT_EQ(layer::GetStorageAdapterLimits(out.data()),
                      (layer::StorageAdapterLimits{65536, 17, 3}));
        }
    }
    layer::PutStoragePropertyQuery(query.data(), 0);  // the device's own descriptor: not here
    std::array<BYTE, 64> out{};
    DWORD returned = 0;
    // This query fails with ERROR_NOT_SUPPORTED instead of returning a partial answer.
    EXPECT_FALSE(DeviceIoControl(disk.handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, query.data(),
                                 STORAGE_PROPERTY_QUERY_SIZE, out.data(), 64, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// What the disk shows to ordinary reads and to the disk queries: an ordinary disk for the
// block sizes Linux serves, a disk of size 0 for any other.
struct OrdinaryCase {
    std::uint32_t blockBytes;
    bool ordinary;
};

class StandInOrdinary : public ::testing::TestWithParam<OrdinaryCase> {};

TEST_P(StandInOrdinary, ReadsAndGeometryAsLinuxShowsTheDisk) {
    const OrdinaryCase& c = GetParam();
    ScsiDiskOptions options;
    options.blockBytes = c.blockBytes;
    StandInDisk disk(options);
    ASSERT_GE(disk.handle.Get(), 0);
    AlignedBuffer data(8192, 4096);
    // Preset to 99 so a read that returns nothing must set it to 0.
    DWORD done = 99;
    // The read succeeds for every block size; for sizes Linux does not serve it simply delivers no
    // bytes.
    EXPECT_TRUE(ReadFile(disk.handle.Get(), data.Data(), 8192, &done, nullptr));
    const std::string expected = c.ordinary ? disk.bytes.substr(0, 8192) : "";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), done), expected);

    std::array<BYTE, DISK_GEOMETRY_EX_SIZE> geometry{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(disk.handle.Get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0,
                                geometry.data(), DISK_GEOMETRY_EX_SIZE, &returned, nullptr));
    EXPECT_EQ(returned, DISK_GEOMETRY_EX_SIZE);
    // Bytes per sector at offset 20 of the geometry. Those disks report 512 there and a size of 0
    // at offset 24.
    EXPECT_EQ(GetLittleEndian<std::uint32_t>(geometry.data(), 20),
              c.ordinary ? c.blockBytes : 512u);
    EXPECT_EQ(GetLittleEndian<std::int64_t>(geometry.data(), 24),
              c.ordinary ? static_cast<std::int64_t>(disk.bytes.size()) : 0);
    std::array<BYTE, GET_LENGTH_INFORMATION_SIZE> length{};
    ASSERT_TRUE(DeviceIoControl(disk.handle.Get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0,
                                length.data(), GET_LENGTH_INFORMATION_SIZE, &returned, nullptr));
    // The length query starts at offset 0 and agrees with the geometry's disk size.
    EXPECT_EQ(GetLittleEndian<std::int64_t>(length.data(), 0),
              c.ordinary ? static_cast<std::int64_t>(disk.bytes.size()) : 0);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, StandInOrdinary,
                         ::testing::Values(OrdinaryCase{512, true}, OrdinaryCase{520, false},
                                           OrdinaryCase{522, false}, OrdinaryCase{528, false},
                                           OrdinaryCase{4096, true}));

TEST(StandInDisk, OnlyHandlesOnItsFileReachIt) {
    TempDir dir;
    const std::string other = dir.WriteFile("other.img", Pattern(64 * 512));
    ScsiDiskOptions options;
    options.blockBytes = 520;
    StandInDisk disk(options);
    // The handle is on another file, not on the disk's image, though the disk and its map are
    // installed.
    ScopedHandle handle(OpenShared(other, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    ASSERT_GE(handle.Get(), 0);
    AlignedBuffer data(520, 4096);
    Request request(Read10(0, 1), data.Data(), 520);
    const Sent sent = request.Send(handle.Get());
    EXPECT_FALSE(sent.ok);
    EXPECT_EQ(sent.error, ERROR_INVALID_FUNCTION);  // a file takes no SCSI commands
}

}  // namespace
