// The pass-through structure and the adapter's descriptor in the Windows layouts, which differ
// between 32-bit and 64-bit programs (DataBuffer is a pointer): both builds run these.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/little_endian.h"
#include "platform/scsi_pass_through.h"

namespace {

using win::BYTE;
using win::DWORD;

// Where each field lies, for programs of either pointer size; its size (0: a pointer's) and
// the first of the bytes Distinct() gives it.
struct FieldCase {
    const char* field;
    std::size_t offset32;
    std::size_t offset64;
    std::size_t size;
    BYTE first;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.field;
}

// A structure whose every field holds bytes of its own, counting up from 0x11 at its first
// byte: little-endian numbers and the CDB's bytes in order alike.
layer::ScsiPassThroughDirect Distinct() {
    layer::ScsiPassThroughDirect fields;
    fields.length = 0x1211;
    fields.scsiStatus = 0x13;
    fields.pathId = 0x14;
    fields.targetId = 0x15;
    fields.lun = 0x16;
    fields.cdbLength = 0x17;
    fields.senseInfoLength = 0x18;
    fields.dataIn = 0x19;
    fields.dataTransferLength = 0x1D1C1B1A;
    fields.timeOutValue = 0x21201F1E;
    fields.dataBuffer = reinterpret_cast<void*>(
        static_cast<std::uintptr_t>(sizeof(void*) == 8 ? 0x2A29282726252423ull : 0x26252423ull));
    fields.senseInfoOffset = 0x2E2D2C2B;
    for (std::size_t i = 0; i < fields.cdb.size(); ++i) {
        fields.cdb[i] = static_cast<BYTE>(0x30 + i);
    }
    return fields;
}

class PassThroughLayout : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PassThroughLayout, EachFieldLiesWhereWindowsHasIt) {
    const FieldCase& c = GetParam();
    std::array<BYTE, win::SCSI_PASS_THROUGH_DIRECT_SIZE> bytes;
    bytes.fill(0xEE);
    layer::PutScsiPassThroughDirect(bytes.data(), Distinct());
    const std::size_t offset = sizeof(void*) == 8 ? c.offset64 : c.offset32;
    const std::size_t size = c.size != 0 ? c.size : sizeof(void*);
    for (std::size_t i = 0; i < size; ++i) {
        EXPECT_EQ(bytes[offset + i], static_cast<BYTE>(c.first + i)) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PassThroughLayout,
    ::testing::Values(
        FieldCase{"Length", 0, 0, 2, 0x11}, FieldCase{"ScsiStatus", 2, 2, 1, 0x13},
        FieldCase{"PathId", 3, 3, 1, 0x14}, FieldCase{"TargetId", 4, 4, 1, 0x15},
        FieldCase{"Lun", 5, 5, 1, 0x16}, FieldCase{"CdbLength", 6, 6, 1, 0x17},
        FieldCase{"SenseInfoLength", 7, 7, 1, 0x18}, FieldCase{"DataIn", 8, 8, 1, 0x19},
        FieldCase{"DataTransferLength", 12, 12, 4, 0x1A},
        FieldCase{"TimeOutValue", 16, 16, 4, 0x1E}, FieldCase{"DataBuffer", 20, 24, 0, 0x23},
        FieldCase{"SenseInfoOffset", 24, 32, 4, 0x2B}, FieldCase{"Cdb", 28, 36, 16, 0x30}),
    [](const auto& info) { return std::string(info.param.field); });

TEST(PassThroughLayout, SizesAndPaddingAreTheSystems) {
    EXPECT_EQ(win::SCSI_PASS_THROUGH_DIRECT_SIZE, sizeof(void*) == 8 ? 56u : 44u);
    EXPECT_EQ(layer::kPassThroughSenseOffset, sizeof(void*) == 8 ? 60u : 48u);
    std::array<BYTE, win::SCSI_PASS_THROUGH_DIRECT_SIZE> bytes;
    bytes.fill(0xEE);
    layer::PutScsiPassThroughDirect(bytes.data(), Distinct());
    // The gaps the compiler leaves between the fields and at the end are zeros.
    std::vector<std::size_t> gaps = {9, 10, 11};
    if (sizeof(void*) == 8) {
        gaps.insert(gaps.end(), {20, 21, 22, 23, 52, 53, 54, 55});
    }
    for (const std::size_t gap : gaps) {
        EXPECT_EQ(bytes[gap], 0) << "byte " << gap;
    }
}

TEST(PassThroughLayout, RoundTripKeepsEveryField) {
    std::array<BYTE, win::SCSI_PASS_THROUGH_DIRECT_SIZE> bytes{};
    for (const layer::ScsiPassThroughDirect& fields :
         {Distinct(), layer::ScsiPassThroughDirect{}}) {
        layer::PutScsiPassThroughDirect(bytes.data(), fields);
        EXPECT_EQ(layer::GetScsiPassThroughDirect(bytes.data()), fields);
    }
}

TEST(StorageAdapterDescriptor, LimitsLieWhereWindowsHasThemAndComeBack) {
    std::array<BYTE, win::STORAGE_ADAPTER_DESCRIPTOR_SIZE> bytes;
    bytes.fill(0xEE);
    const layer::StorageAdapterLimits limits{0x00020000, 33, 0x1FF};
    layer::PutStorageAdapterDescriptor(bytes.data(), limits);
    EXPECT_EQ(win::GetLittleEndian<DWORD>(bytes.data(), 0), 32u);  // Version
    EXPECT_EQ(win::GetLittleEndian<DWORD>(bytes.data(), 4), 32u);  // Size
    EXPECT_EQ(win::GetLittleEndian<DWORD>(bytes.data(), 8), 0x00020000u);
    EXPECT_EQ(win::GetLittleEndian<DWORD>(bytes.data(), 12), 33u);
    EXPECT_EQ(win::GetLittleEndian<DWORD>(bytes.data(), 16), 0x1FFu);
    for (std::size_t i = 20; i < bytes.size(); ++i) {
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
    EXPECT_EQ(layer::GetStorageAdapterLimits(bytes.data()), limits);
}

TEST(StoragePropertyQuery, AsksTheStandardAnswer) {
    std::array<BYTE, win::STORAGE_PROPERTY_QUERY_SIZE> bytes;
    bytes.fill(0xEE);
    layer::PutStoragePropertyQuery(bytes.data(), win::StorageAdapterProperty);
    const std::array<BYTE, 12> expected = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

}  // namespace
