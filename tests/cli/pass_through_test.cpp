// Disks read with SCSI commands past the system's disk driver: disks of 520-, 522- and 528-byte
// sectors, which the driver does not serve, and any disk asked for with --pass-through. A
// stand-in disk answers behind the layer's pass-through call, on both backends.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "engine/endpoints/scsi/crc_t10dif.h"
#include "support/image_files.h"
#include "support/scoped_device_map.h"
#include "support/scsi_disk.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

// This is the name given to the program as a disk. Each test that uses it builds a DeviceMap whose
// only disk is the ScopedScsiDisk's entry.
constexpr const char* kDisk0 = "\\\\.\\PhysicalDrive0";
// At 520-byte blocks this disk holds 2048 * 520 = 1064960 bytes, and its image holds 2048 * 512 =
// 1048576 bytes.
constexpr std::uint64_t kBlocks = 2048;  // four chunks of 512 sectors

// DiskBytes treats None and Absent the same, leaving the plain pattern. Good writes a correct
// tuple in every block, and OneBad does the same except for a wrong guard in block 777.
enum class Tuples { None, Good, OneBad, Absent };

// Block k: 512 data bytes, then for 520-byte blocks the T10 tuple (guard, application tag 0,
// reference tag k), for other sizes filler.
std::string DiskBytes(std::uint32_t blockBytes, Tuples tuples, std::uint64_t blocks = kBlocks) {
    // Seed 11 fills the disk with pattern bytes, blocks * blockBytes of them, for example 2048 *
    // 520.
    const std::string pattern = Pattern(blocks * blockBytes, 11);
    std::string disk = pattern;
    if (tuples == Tuples::None || tuples == Tuples::Absent) {
        return disk;
    }
    // The tuple is written only into bytes 512 to 519 of each block, so this path is used only
    // with 520-byte blocks.
    for (std::uint64_t k = 0; k < blocks; ++k) {
        auto* block = reinterpret_cast<std::uint8_t*>(disk.data() + k * blockBytes);
        // The guard covers just the 512 data bytes, not the tuple after them.
        std::uint16_t guard = CrcT10Dif(std::span<const std::uint8_t>(block, 512));
        // Block 777 starts at source byte 777 * 520 = 404040, which is the byte the expected
        // "failed its protection check" message names.
        if (tuples == Tuples::OneBad && k == 777) {
            // XOR with 0x0100 flips one bit of the guard's high byte, so its check fails while the
            // data bytes are left as they were.
            guard ^= 0x0100;
        }
        // All fields are big-endian: guard in bytes 0 and 1, application tag 0 in bytes 2 and 3,
        // and the low 32 bits of k as reference tag in bytes 4 to 7.
        const std::uint8_t tuple[8] = {static_cast<std::uint8_t>(guard >> 8),
                                       static_cast<std::uint8_t>(guard),
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(k >> 24),
                                       static_cast<std::uint8_t>(k >> 16),
                                       static_cast<std::uint8_t>(k >> 8),
                                       static_cast<std::uint8_t>(k)};
        std::copy(std::begin(tuple), std::end(tuple), block + 512);
    }
    return disk;
}

// The image of the disk: the 512 data bytes of each block, first or last in it; the blocks
// listed zeroed.
std::string ImageOf(const std::string& disk, std::uint32_t blockBytes, bool last,
                    const std::vector<std::uint64_t>& zeroed) {
    // When blocks are a multiple of 512 bytes (512 or 4096), the image is the disk's bytes as they
    // are. A listed block is zeroed over its full blockBytes.
    if (blockBytes % 512 == 0) {
        std::string image = disk;
        for (const std::uint64_t block : zeroed) {
            std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(block * blockBytes), blockBytes,
                        '\0');
        }
        return image;
    }
    // For other sizes each block gives 512 bytes: its first 512, or with last its final 512,
    // starting at offset blockBytes - 512 (8 for 520). A listed block gives 512 zeros instead.
    std::string image;
    // Integer division drops any partial block at the end of the disk.
    for (std::uint64_t k = 0; k < disk.size() / blockBytes; ++k) {
        const bool zero = std::find(zeroed.begin(), zeroed.end(), k) != zeroed.end();
        image += zero ? std::string(512, '\0')
                      : disk.substr(k * blockBytes + (last ? blockBytes - 512 : 0), 512);
    }
    return image;
}

// The defaults describe a complete copy with exact stdout and empty stderr. Blocks520Named gives
// only four fields, so it expects "Disk image complete!\n" and nothing on stderr.
struct PassThroughCase {
    const char* name;
    ScsiDiskOptions disk;
    Tuples tuples = Tuples::None;
    std::vector<std::string> options{};
    int status = kExitComplete;
    std::string out = "Disk image complete!\n";
    std::string err{};  // the whole of stderr, or for a failure a part of it
    // Block numbers whose 512 image bytes must be zeros, passed to ImageOf.
    std::vector<std::uint64_t> zeroed{};
    // For a failure: the image bytes the target must hold, from its start.
    std::optional<std::uint64_t> keptBlocks{};
    // The disk length in blocks. DiskGoneMidCopy uses 12000 so that goneAtBlock 9000 falls after
    // the first 8192-sector read ahead.
    std::uint64_t blocks = kBlocks;
};

void PrintTo(const PassThroughCase& c, std::ostream* os) {
    *os << c.name;
}

class PassThroughCopy : public testing::TestWithParam<PassThroughCase> {};

// Each case writes its disk bytes to a file, serves them as a SCSI disk named kDisk0, copies that
// disk to out.img, and checks the result against ImageOf.
TEST_P(PassThroughCopy, GivesTheImageOfTheDisk) {
    const PassThroughCase& c = GetParam();
    const TempDir folder;
    const std::uint32_t blockBytes = c.disk.blockBytes;
    const std::string disk = DiskBytes(blockBytes, c.tuples, c.blocks);
    const ScopedScsiDisk standIn(folder.WriteFile("disk.img", disk), c.disk);
    win::DeviceMap devices;
    devices.disks.push_back(standIn.Entry());
    // The device map stays installed until the end of this scope, so the whole run sees the disk.
    const ScopedDeviceMap map(devices);
    const std::string out = folder.File("out.img");
    std::vector<std::string> args = c.options;
    args.push_back(kDisk0);
    args.push_back(out);

    const auto run = RunImage(args);

    EXPECT_EQ(run.status, c.status) << run.err;
    // "last" is present only when --layout last was passed. It makes ImageOf take each block's
    // final 512 bytes.
    const bool last = std::find(args.begin(), args.end(), "last") != args.end();
    const std::string image = ImageOf(disk, blockBytes, last, c.zeroed);
    // A complete copy must match stdout, stderr and the whole image exactly.
    if (c.status == kExitComplete) {
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(SameBytes(ReadWholeFile(out), image));
        return;
    }
    // For a failure, err only has to appear somewhere in stderr, and nothing may reach stdout.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    if (c.keptBlocks) {
        // Only the first keptBlocks image sectors are compared. For DiskGoneMidCopy that is 8192 *
        // 512 = 4194304 bytes, the first read-ahead block.
        const std::size_t kept = *c.keptBlocks * 512;
        EXPECT_TRUE(SameBytes(ReadWholeFile(out).substr(0, kept), image.substr(0, kept)));
    }
}

// Returns options where only the block size is set and every other field keeps its default.
ScsiDiskOptions Blocks(std::uint32_t bytes) {
    ScsiDiskOptions options;
    options.blockBytes = bytes;
    return options;
}

// Options are taken by value, changed by set, and returned, so a case can change one field inline.
ScsiDiskOptions With(ScsiDiskOptions options, const std::function<void(ScsiDiskOptions&)>& set) {
    set(options);
    return options;
}

// The stderr expected when a 520-byte disk is copied at its own sector size.
const std::string kOwn520 = "Sector size 520, the disk's own (520-byte blocks).\n";

INSTANTIATE_TEST_SUITE_P(
    Disks, PassThroughCopy,
    testing::Values(
        PassThroughCase{"Blocks512AskedFor",
                        Blocks(512),
                        Tuples::None,
                        {"--pass-through"},
                        kExitComplete,
                        "Disk image complete!\n",
                        "Sector size 512, the disk's own (512-byte blocks).\n"},
        PassThroughCase{"Blocks520GuardsGood",
                        Blocks(520),
                        Tuples::Good,
                        {},
                        kExitComplete,
                        "Disk image complete!\n",
                        kOwn520},
        PassThroughCase{"Blocks520OneGuardBad",
                        Blocks(520),
                        Tuples::OneBad,
                        {},
                        kExitComplete,
                        "Disk image complete!\n1 sector failed its protection check, at source "
                        "byte 404040.\n",
                        kOwn520},
        PassThroughCase{"Blocks520NoProtection",
                        Blocks(520),
                        Tuples::Absent,
                        {},
                        kExitComplete,
                        "Disk image complete!\n",
                        kOwn520},
        PassThroughCase{"Blocks520DataLast",
                        Blocks(520),
                        Tuples::Absent,
                        {"--layout", "last"},
                        kExitComplete,
                        "Disk image complete!\n",
                        kOwn520},
        PassThroughCase{"Blocks522",
                        Blocks(522),
                        Tuples::None,
                        {},
                        kExitComplete,
                        "Disk image complete!\n",
                        "Sector size 522, the disk's own (522-byte blocks).\n"},
        PassThroughCase{"Blocks528NamedAuto",
                        Blocks(528),
                        Tuples::None,
                        {"-s", "auto"},
                        kExitComplete,
                        "Disk image complete!\n",
                        "Sector size 528, the disk's own (528-byte blocks).\n"},
        PassThroughCase{"Blocks520Named", Blocks(520), Tuples::Good, {"-s", "520"}},
        PassThroughCase{"Blocks4096AskedFor",
                        Blocks(4096),
                        Tuples::None,
                        {"--pass-through"},
                        kExitComplete,
                        "Disk image complete!\n",
                        "Sector size 512, the disk's own (4096-byte blocks).\n"},
        PassThroughCase{"TransferSmallerThanAChunk",
                        With(Blocks(520), [](auto& o) { o.maximumTransferLength = 64 << 10; }),
                        Tuples::Good,
                        {},
                        kExitComplete,
                        "Disk image complete!\n",
                        kOwn520},
        PassThroughCase{"ReadCapacity16Refused",
                        With(Blocks(520), [](auto& o) { o.refuseReadCapacity16 = true; }),
                        Tuples::Good,
                        {},
                        kExitComplete,
                        "Disk image complete!\n",
                        kOwn520},
        PassThroughCase{"MediumErrors",
                        With(Blocks(520),
                             [](auto& o) {
                                 // Two neighbouring blocks and one lone block. The expected
                                 // message counts 3, and the same list zeroes those blocks in the
                                 // expected image.
                                 o.mediumErrors = {300, 301, 1500};
                             }),
                        Tuples::Absent,
                        {},
                        kExitComplete,
                        "Disk image complete!\n3 unreadable sectors were written as zeros.\n",
                        kOwn520,
                        {300, 301, 1500}},
        // Read ahead in blocks of 8192 sectors: the first block is written before the disk
        // goes.
        PassThroughCase{"DiskGoneMidCopy",
                        With(Blocks(520), [](auto& o) { o.goneAtBlock = 9000; }),
                        Tuples::Absent,
                        {"-q"},
                        kExitFailed,
                        "",
                        "Not ready: medium not present (sense 2/3A/00)",
                        {},
                        8192,
                        12000},
        PassThroughCase{"AnotherSectorSizeNamed",
                        Blocks(520),
                        Tuples::Good,
                        {"-s", "512"},
                        kExitFailed,
                        "",
                        "has sectors of 520 bytes: it is copied with its own, not with sectors "
                        "of 512 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

// A dump file of 520-byte sectors: -s auto finds its size from its protection tuples, and the
// tuples of a file read at 520 bytes are checked as a disk's are.
struct DumpCase {
    const char* name;
    Tuples tuples;
    std::vector<std::string> options;
    // At 520 the expected image comes from ImageOf on the dump. Otherwise it is ExpectedTarget cut
    // at this size.
    std::int32_t sectorSize;  // what the image is cut from
    // Exact expected stdout.
    std::string out;
    // Exact expected stderr.
    std::string err;
};

void PrintTo(const DumpCase& c, std::ostream* os) {
    *os << c.name;
}

class DumpFiles : public testing::TestWithParam<DumpCase> {};

// No device map is set here, so the dump is read as an ordinary file of 2048 520-byte blocks.
TEST_P(DumpFiles, AreCutAndCheckedAsTheirTuplesSay) {
    const DumpCase& c = GetParam();
    const TempDir folder;
    const std::string dump = DiskBytes(520, c.tuples);
    std::vector<std::string> args = c.options;
    args.push_back(folder.WriteFile("dump.bin", dump));
    args.push_back(folder.File("out.img"));

    const auto run = RunImage(args);

    EXPECT_EQ(run.status, kExitComplete) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // With --layout last, the image takes each block's final 512 bytes. LastLayoutIsNotChecked
    // expects no protection message even though block 777's guard is wrong.
    const bool last = std::find(args.begin(), args.end(), "last") != args.end();
    // For AutoFindsNone the 1064960-byte dump is cut at 512 bytes into exactly 2080 sectors. No
    // tail is left, so stdout holds only the completion line.
    EXPECT_TRUE(SameBytes(ReadWholeFile(folder.File("out.img")),
                          c.sectorSize == 520 ? ImageOf(dump, 520, last, {})
                                              : ExpectedTarget(dump, 0, c.sectorSize, "")));
}

INSTANTIATE_TEST_SUITE_P(
    Dumps, DumpFiles,
    testing::Values(
        DumpCase{"AutoFindsTuples",
                 Tuples::Good,
                 {"-s", "auto"},
                 520,
                 "Disk image complete!\n",
                 "Sector size 520: the source's sectors carry T10 protection information.\n"},
        DumpCase{"AutoFindsNone",
                 Tuples::Absent,
                 {"-s", "auto"},
                 512,
                 "Disk image complete!\n",
                 "Sector size 512: the source's sectors carry no T10 protection information at "
                 "520 bytes.\n"},
        DumpCase{"NamedWithOneBadGuard",
                 Tuples::OneBad,
                 {"-s", "520"},
                 520,
                 "Disk image complete!\n1 sector failed its protection check, at source byte "
                 "404040.\n",
                 ""},
        DumpCase{"LastLayoutIsNotChecked",
                 Tuples::OneBad,
                 {"-s", "520", "--layout", "last"},
                 520,
                 "Disk image complete!\n",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk of 520-byte sectors cannot take an image of 512-byte sectors.
TEST(PassThroughTarget, ADiskOfSpecialSectorsIsRefused) {
    // The disk here is the target, not the source.
    const TempDir folder;
    const std::string disk = DiskBytes(520, Tuples::None);
    const ScopedScsiDisk standIn(folder.WriteFile("disk.img", disk), Blocks(520));
    win::DeviceMap devices;
    devices.disks.push_back(standIn.Entry());
    const ScopedDeviceMap map(devices);

    // --force does not get past the sector-size refusal; the source is a 4096-byte file.
    const auto run = RunImage({"--force", folder.WriteFile("in.img", Pattern(4096)), kDisk0});

    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find("has sectors of 520 bytes: this program writes images of 512-byte "
                           "sectors only"),
              std::string::npos)
        << run.err;
    // The disk's backing file is unchanged, so nothing was written to it.
    EXPECT_EQ(ReadWholeFile(folder.File("disk.img")), disk);
}

}  // namespace
