// The sectors a fitted target is written other than the image has them, laid over the bytes a
// pass hands on, whatever part of a patch those bytes hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/copy/sector_patches.h"

using namespace varnel;

namespace {

struct PatchCase {
    const char* name;
    std::int64_t offset;  // the image byte the bytes begin at
    std::int64_t length;
    std::string expected;  // per 256-byte unit: '.' the image's, 'a' or 'b' a patch's
};

void PrintTo(const PatchCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchTest : public testing::TestWithParam<PatchCase> {};

// Patches on sectors 1 and 3 ('a', 'b'), over bytes that are '.' elsewhere.
TEST_P(PatchTest, LaysThePartOfEachPatchThatLiesThere) {
    const PatchCase& c = GetParam();
    std::vector<SectorPatch> patches(2);
    patches[0].sector = 1;
    patches[0].bytes.fill('a');
    patches[1].sector = 3;
    patches[1].bytes.fill('b');
    std::string bytes(static_cast<std::size_t>(c.length), '.');

    ApplyPatches(patches, c.offset, reinterpret_cast<std::uint8_t*>(bytes.data()), c.length);

    std::string units;
    for (std::size_t at = 0; at < bytes.size(); at += 256) {
        units += bytes[at];
        EXPECT_EQ(bytes.substr(at, 256), std::string(256, bytes[at])) << "at byte " << at;
    }
    EXPECT_EQ(units, c.expected);
    EXPECT_EQ(TouchesPatch(patches, c.offset, c.length),
              c.expected.find_first_not_of('.') != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ranges, PatchTest,
                         testing::Values(PatchCase{"BeforeBoth", 0, 512, ".."},
                                         PatchCase{"AllOfBoth", 0, 2048, "..aa..bb"},
                                         PatchCase{"SecondHalfOfOne", 768, 512, "a."},
                                         PatchCase{"FirstHalfOfOne", 1280, 512, ".b"},
                                         PatchCase{"InsideOne", 1792, 256, "b"},
                                         PatchCase{"BetweenThem", 1024, 512, ".."},
                                         PatchCase{"AfterBoth", 2048, 1024, "...."}));

}  // namespace
