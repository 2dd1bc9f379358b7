// The fixed VHD footer field by field, its checksum and its geometry.
#include <gtest/gtest.h>

#include "engine/endpoints/compressed/byte_order.h"
#include "engine/endpoints/compressed/vhd_footer.h"

namespace varnel {
namespace {

// Builds a footer for 1 GiB with a known timestamp and id, then checks each big-endian field at
// its byte offset.
TEST(VhdFooter, FieldsAreLaidOutAsTheFormatDescribes) {
    const std::array<std::uint8_t, 16> id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const VhdFooterBytes footer = MakeVhdFooter(1ull << 30, 0x12345678, id);
    const std::uint8_t* p = footer.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 8), "conectix");
    EXPECT_EQ(LoadBig<std::uint32_t>(p + 8), 2u);            // features: reserved bit
    EXPECT_EQ(LoadBig<std::uint32_t>(p + 12), 0x00010000u);  // version 1.0
    EXPECT_EQ(LoadBig<std::uint64_t>(p + 16), ~0ull);        // data offset: none, fixed
    EXPECT_EQ(LoadBig<std::uint32_t>(p + 24), 0x12345678u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 28), 4), "win ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 36), 4), "Wi2k");
    EXPECT_EQ(LoadBig<std::uint64_t>(p + 40), 1ull << 30);  // original size
    EXPECT_EQ(LoadBig<std::uint64_t>(p + 48), 1ull << 30);  // current size
    // 1 GiB is 2097152 sectors; over 16 heads times 63 sectors that is 2080.5 cylinders, rounded
    // down to 2080.
    EXPECT_EQ(LoadBig<std::uint16_t>(p + 56), 2080);        // cylinders
    EXPECT_EQ(p[58], 16);                                   // heads
    EXPECT_EQ(p[59], 63);                                   // sectors per track
    EXPECT_EQ(LoadBig<std::uint32_t>(p + 60), 2u);          // fixed disk
    EXPECT_TRUE(std::equal(id.begin(), id.end(), p + 68));
    EXPECT_EQ(p[84], 0);  // saved state
    // Every byte after the saved-state byte, up to 512, is zero.
    EXPECT_TRUE(std::all_of(p + 85, p + 512, [](std::uint8_t b) { return b == 0; }));

    // The checksum is the one's complement of the sum of all 512 bytes, leaving out its own four
    // bytes at offsets 64 to 67.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        sum += (i >= 64 && i < 68) ? 0 : p[i];
    }
    EXPECT_EQ(LoadBig<std::uint32_t>(p + 64), ~sum);
}

TEST(VhdFooter, ParsesWhatItMakesAndRefusesADamagedOne) {
    // 10000384 bytes is 19532 sectors.
    VhdFooterBytes footer = MakeVhdFooter(10000384, 7, NewVhdUniqueId());
    const auto parsed = ParseVhdFooter(footer.data());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->currentSize, 10000384u);
    EXPECT_EQ(parsed->originalSize, 10000384u);
    EXPECT_EQ(parsed->diskType, kVhdFixedDiskType);
    EXPECT_EQ(parsed->timestamp, 7u);
    // Byte 100 lies in the zeroed tail, which the checksum covers; after the flip the parse must
    // fail.
    footer[100] ^= 1;
    EXPECT_FALSE(ParseVhdFooter(footer.data()));
}

TEST(VhdFooter, UniqueIdsDiffer) {
    // Two calls must not return the same 16 bytes.
    EXPECT_NE(NewVhdUniqueId(), NewVhdUniqueId());
}

struct GeometryRow {
    std::uint64_t size;
    std::uint16_t cylinders;
    std::uint8_t heads;
    std::uint8_t sectorsPerTrack;
};

class VhdGeometryTest : public testing::TestWithParam<GeometryRow> {};

// Each row gives a size in bytes and the cylinders, heads and sectors per track its geometry must
// have.
TEST_P(VhdGeometryTest, FollowsTheFormatsAlgorithm) {
    const GeometryRow& row = GetParam();
    const VhdGeometry geometry = VhdGeometryFor(row.size);
    EXPECT_EQ(geometry.cylinders, row.cylinders);
    EXPECT_EQ(geometry.heads, row.heads);
    EXPECT_EQ(geometry.sectorsPerTrack, row.sectorsPerTrack);
}

// Cylinders are the sector count over heads times sectors per track, rounded down: 200 MiB is
// 409600 sectors, over 16 x 31 = 496 that is 825.8, so 825; at 512 bytes one sector over 4 x 17
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, VhdGeometryTest,
    testing::Values(GeometryRow{0, 0, 4, 17},           // nothing: the smallest head count
                    GeometryRow{512, 0, 4, 17},         // one sector
                    GeometryRow{20 << 20, 602, 4, 17},  // 17 sectors per track still fit
                    GeometryRow{200 << 20, 825, 16, 31}, GeometryRow{256ull << 20, 520, 16, 63},
                    GeometryRow{1ull << 30, 2080, 16, 63},
                    // from 65535 x 16 x 63 sectors on: 255 sectors per track
                    GeometryRow{65535ull * 16 * 63 * 512, 16191, 16, 255},
                    // capped at 65535 x 16 x 255 sectors
                    GeometryRow{4ull << 40, 65535, 16, 255}));

}  // namespace
}  // namespace varnel
