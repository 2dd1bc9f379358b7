/*
 * Tests the sector-state map: marking ranges of sectors, the merged runs it keeps, finding runs by
 * state, and writing map files and reading them back. Runs turns a map into one line of text, so
 * each case compares a single string. Every mark case starts from a 10-sector map that is all
 * NotTried ("0+10?") and applies its marks in order. The map-file tests check the header and the
 * byte-offset runs that FormatMapFile writes. ParseMapFile must give back the same runs, and it
 * must throw EMapError for a map of another copy or for runs that do not tile the sectors exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/copy/map_file.h"
#include "engine/copy/rescue_map.h"
#include "engine/errors.h"

using namespace varnel;

namespace {

// The runs of a map as text: "first+count state" for each, e.g. "0+4+ 4+2- 6+4?".
std::string Runs(const RescueMap& map) {
    std::string text;
    // The expected strings list runs from sector 0 upward, so the cases assume ForEachRun visits
    // runs in that order.
    map.ForEachRun([&](const SectorRun& run) {
        // A space goes only before the second and later runs. The state's own value, cast to char,
        // is the symbol: the cases show '?' for NotTried, '+' for Copied, '-' for Unreadable and
        // '*' for NotScraped.
        text += (text.empty() ? "" : " ") + std::to_string(run.first) + "+" +
                std::to_string(run.count) + static_cast<char>(run.state);
    });
    return text;
}

// One mark case: a test name, the marks to apply, and the expected Runs text.
struct MarkCase {
    const char* name;
    std::vector<SectorRun> marks;  // applied in order to a map of 10 sectors
    std::string runs;
};

// Lets gtest print only the case name when a check fails, instead of the struct's raw bytes.
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

class RescueMapMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(RescueMapMarks, KeepOneStatePerSectorInMergedRuns) {
    RescueMap map(10);
    for (const SectorRun& mark : GetParam().marks) {
        map.Mark(mark.first, mark.count, mark.state);
    }
    EXPECT_EQ(Runs(map), GetParam().runs);
}

constexpr auto kCopied = SectorState::Copied;
constexpr auto kBad = SectorState::Unreadable;
constexpr auto kScrape = SectorState::NotScraped;
constexpr auto kNew = SectorState::NotTried;

// The name lambda makes each case's name the test name, so names must be letters, digits or
// underscores. In OverlapsSeveralRuns, the map before the last mark reads "0+2+ 2+2- 4+2* 6+4?".
// Marking sectors 1–4 NotTried cuts the Copied run to sector 0, swallows the bad run and shortens
// the NotScraped run to sector 5. In ClippedToTheMap, sectors -3..1 clip to 0..1, and 8..107 clips
// to 8..9.
INSTANTIATE_TEST_SUITE_P(
    Cases, RescueMapMarks,
    testing::Values(MarkCase{"Fresh", {}, "0+10?"},
                    MarkCase{"Front", {{0, 4, kCopied}}, "0+4+ 4+6?"},
                    MarkCase{"Middle", {{3, 2, kBad}}, "0+3? 3+2- 5+5?"},
                    MarkCase{"MergesWithBothNeighbours",
                             {{0, 3, kCopied}, {5, 5, kCopied}, {3, 2, kCopied}},
                             "0+10+"},
                    MarkCase{"OverlapsSeveralRuns",
                             {{0, 2, kCopied}, {2, 2, kBad}, {4, 2, kScrape}, {1, 4, kNew}},
                             "0+1+ 1+4? 5+1* 6+4?"},
                    MarkCase{
                        "ClippedToTheMap", {{-3, 5, kCopied}, {8, 100, kBad}}, "0+2+ 2+6? 8+2-"},
                    MarkCase{"EmptyMarkChangesNothing", {{4, 0, kBad}}, "0+10?"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of Unreadable at 2..4 and one at 7. A cursor inside a run gives only the part from the
// cursor on: from 3 the run is 3+2. From 5 the search moves on to 7, and from 8 nothing is left.
// Count gives 3 + 1 = 4.
TEST(RescueMap, NextRunStartsAtTheCursorAndCounts) {
    RescueMap map(10);
    map.Mark(2, 3, kBad);
    map.Mark(7, 1, kBad);
    ASSERT_TRUE(map.NextRun(kBad).has_value());
    EXPECT_EQ(map.NextRun(kBad)->first, 2);
    EXPECT_EQ(map.NextRun(kBad, 3)->first, 3);
    EXPECT_EQ(map.NextRun(kBad, 3)->count, 2);
    EXPECT_EQ(map.NextRun(kBad, 5)->first, 7);
    EXPECT_FALSE(map.NextRun(kBad, 8).has_value());
    EXPECT_EQ(map.Count(kBad), 4);
    EXPECT_EQ(map.FirstPending(), 0);
    // With sectors 0–1 now Copied and 2–4 Unreadable, FirstPending passes both states and lands on
    // 5, the first NotTried sector.
    map.Mark(0, 2, kCopied);
    EXPECT_EQ(map.FirstPending(), 5);
}

// The source holds 10 * 520 + 7 = 5207 bytes: ten whole 520-byte sectors plus 7 spare bytes, which
// is why the maps here have 10 sectors.
const MapIdentity kIdentity{"/src/disk.img", "/out/copy.img", 10 * 520 + 7, 520, 0, {}};

// Runs are written as a byte offset and a byte length in 12-digit hex. For example, 4 Copied
// sectors are 4 * 520 = 2080 = 0x820 bytes. The NotScraped run starts at 5 * 520 = 2600 = 0xa28.
// The unmarked tail starts at 7 * 520 = 3640 = 0xe38 and is 3 * 520 = 1560 = 0x618 bytes long.
TEST(MapFile, WritesRunsAsSourceBytesAndReadsThemBack) {
    RescueMap map(10);
    map.Mark(0, 4, kCopied);
    map.Mark(4, 1, kBad);
    map.Mark(5, 2, kScrape);
    const std::string text = FormatMapFile(kIdentity, map);
    EXPECT_NE(text.find("source /src/disk.img\ntarget /out/copy.img\nsource-size 5207\n"
                        "sector-size 520\nstart 0\n"
                        "0x000000000000 0x000000000820 +\n"
                        "0x000000000820 0x000000000208 -\n"
                        "0x000000000a28 0x000000000410 *\n"
                        "0x000000000e38 0x000000000618 ?\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Runs(ParseMapFile(text, kIdentity, "map")), Runs(map));
}

// says is the text that must follow "its " in the error message, naming the one identity field
// that differs.
struct ForeignCase {
    const char* name;
    MapIdentity identity;
    const char* says;
};

class ForeignMaps : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignMaps, AreRefusedNamingWhatDiffers) {
    const std::string text = FormatMapFile(kIdentity, RescueMap(10));
    try {
        // The map was written under kIdentity but is read against an identity that differs in one
        // field. Reaching the next line means no EMapError was thrown.
        ParseMapFile(text, GetParam().identity, "run.map");
        FAIL() << "a map of another copy was taken";
    } catch (const EMapError& e) {
        EXPECT_NE(e.Message().find("belongs to another copy: its " + std::string(GetParam().says)),
                  std::string::npos)
            << e.Message();
    }
}

// Each case changes one field from kIdentity: a path, the size 5207 to 5208, the sector size 520
// to 512, or the start 0 to 520.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignMaps,
    testing::Values(
        ForeignCase{"Source", {"/src/other.img", "/out/copy.img", 5207, 520, 0, {}}, "source is"},
        ForeignCase{"Target", {"/src/disk.img", "/out/b.img", 5207, 520, 0, {}}, "target is"},
        ForeignCase{"Size", {"/src/disk.img", "/out/copy.img", 5208, 520, 0, {}}, "source-size is"},
        ForeignCase{
            "SectorSize", {"/src/disk.img", "/out/copy.img", 5207, 512, 0, {}}, "sector-size is"},
        ForeignCase{"Start", {"/src/disk.img", "/out/copy.img", 5207, 520, 520, {}}, "start is"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapFile, TextThatIsNoMapIsRefused) {
    const std::string good = FormatMapFile(kIdentity, RescueMap(10));
    // Everything before the first "0x" is the header lines, so bad run lines can be appended to a
    // valid header.
    const std::string header = good.substr(0, good.find("0x"));
    // 0x1450 is 5200 bytes, all 10 sectors. 0x820 is only 4 sectors. 0x1450 + 0x208 reaches an
    // 11th sector. 0x820 to 0x828 leaves an 8-byte gap. 0x821 is not a multiple of 520. The last
    // text drops the source line.
    for (const std::string& text : {
             std::string("hello\n"),
             header,                                     // no runs
             header + "0x0 0x820 +\n",                   // runs end before the last sector
             header + "0x0 0x1450 +\n0x1450 0x208 ?\n",  // beyond the last sector
             header + "0x0 0x820 +\n0x828 0xc30 ?\n",    // a gap
             header + "0x0 0x821 +\n0x821 0xc2f ?\n",    // not whole sectors
             header + "0x0 0x1450 !\n",                  // unknown state
             good.substr(good.find("target")),           // a header line missing
         }) {
        EXPECT_THROW(ParseMapFile(text, kIdentity, "run.map"), EMapError) << text;
    }
}

}  // namespace
