/*
 * Tests CopySectors on plain files: how sectors of 512 to 522 bytes are cut to their first 512
 * bytes, how the gauge and progress reports follow the 512-sector chunks, when Stop and Pause
 * clicks take effect, and how read, write and flush failures either zero sectors or end the copy
 * with a message naming the file and byte. Each test writes a source and a target through the
 * CopyFiles fixture, may install a ScopedFaultPlan for its own scope, and runs CopySectors against
 * a FakeWindow. It then checks the returned CopyResult, the target bytes (often against
 * ExpectedTarget) and what the window logged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/errors.h"
#include "engine/job/copy_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

// One chunk of output: 512 sectors cut to 512 bytes each. At 522-byte sectors, the 512 * 522
// source bytes still give exactly kChunk, as S522OneFullChunk shows.
constexpr std::int64_t kChunk = 262144;
// Four chunks at 512-byte sectors, so a copy of kMiB makes four ProcessMessages calls and four
// progress reports.
constexpr std::int64_t kMiB = 1048576;

// A source and a target file in a scratch folder.
class CopyFiles : public testing::Test {
  protected:
    // Declared before source and target, whose initializers call folder.File; moving it below them
    // would use an unconstructed TempDir.
    TempDir folder;
    std::string source = folder.File("source.img");
    std::string target = folder.File("target.img");
    FakeWindow window;

    // Writes the source and the target file.
    void Prepare(const std::string& sourceBytes, const std::string& targetBytes = "") {
        // The target is always rewritten too, empty by default, so bytes left from an earlier run
        // of a looping test never reach the comparison.
        folder.WriteFile("source.img", sourceBytes);
        folder.WriteFile("target.img", targetBytes);
    }
};

// At 520 bytes per sector, S520ThreeChunks has 3 * 512 + 17 whole sectors (9000 = 17 * 520 + 160).
// Written is therefore (1536 + 17) * 512, and the 160 bytes of the last part-sector are not
// written.
struct LayoutCase {
    const char* name;
    std::int32_t sectorSize;
    std::int64_t sourceSize;
    std::int64_t start;
    std::int64_t targetSize;  // bytes the target holds before the copy
    std::int64_t written;     // bytes the copy writes
};

// Gives gtest the case name for failure output instead of a byte dump of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyLayout : public CopyFiles, public testing::WithParamInterface<LayoutCase> {};

TEST_P(CopyLayout, TargetHoldsTheCutSectors) {
    const LayoutCase& c = GetParam();
    const std::string input = Pattern(static_cast<std::size_t>(c.sourceSize));
    const std::string before = Pattern(static_cast<std::size_t>(c.targetSize), 7);
    Prepare(input, before);

    // The last argument is the source byte offset where the copy begins. For S518StartThreeSectors
    // it skips three whole sectors, leaving 1021 to write.
    const CopyResult result =
        CopySectors(window, source, target, c.sourceSize, c.sectorSize, c.start);

    EXPECT_EQ(result.bytesWritten, c.written);
    EXPECT_EQ(result.unreadableSectors, 0);
    EXPECT_FALSE(result.stopped);
    // The prior target bytes are passed in because bytes beyond what the copy writes stay.
    // TargetTailKept writes 1024 bytes over a 4096-byte target and keeps the rest.
    EXPECT_EQ(ReadWholeFile(target), ExpectedTarget(input, c.start, c.sectorSize, before));
    // The gauge counts in units of GaugeUnit(size), which is 1024 below 2 TiB. Here kMiB gives a
    // maximum of 1024, and EmptySource gives 0.
    EXPECT_EQ(window.Gauge().MaxValue(), c.sourceSize / 1024);
    // The gauge is back at zero once the copy returns, on every layout.
    EXPECT_EQ(window.Gauge().Progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyLayout,
    testing::Values(LayoutCase{"S512OneMiB", 512, kMiB, 0, 0, kMiB},
                    LayoutCase{"S512PartSectorAtEnd", 512, kMiB + 700, 0, 0, kMiB + 512},
                    LayoutCase{"S518StartThreeSectors", 518, 2 * 512 * 518 + 100, 3 * 518, 0,
                               (2 * 512 - 3) * 512},
                    LayoutCase{"S520OneSmallChunk", 520, 1140, 0, 0, 1024},
                    LayoutCase{"S520ThreeChunks", 520, 3 * 512 * 520 + 9000, 0, 0,
                               (3 * 512 + 17) * 512},
                    LayoutCase{"S522OneFullChunk", 522, 512 * 522, 0, 0, kChunk},
                    // The part-sector is read with the last whole chunk, past its 512 sectors.
                    LayoutCase{"S520FullChunkAndPartSector", 520, 512 * 520 + 300, 0, 0, kChunk},
                    LayoutCase{"TargetTailKept", 520, 1140, 0, 4096, 1024},
                    LayoutCase{"EmptySource", 512, 0, 0, 1000, 0},
                    LayoutCase{"StartAtEnd", 512, 4096, 4096, 1000, 0},
                    LayoutCase{"StartPastEnd", 512, 4096, 9000, 1000, 0},
                    LayoutCase{"SourceBelow1024", 512, 1000, 0, 0, 512}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// 1140 bytes hold two whole 520-byte sectors. Bytes 512 to 519 of each sector and the 100-byte
// tail are dropped.
TEST_F(CopyFiles, S520KeepsFirst512BytesOfEachSector) {
    const std::string input = Pattern(1140);
    Prepare(input);
    CopySectors(window, source, target, 1140, 520, 0);
    const std::string expected = input.substr(0, 512) + input.substr(520, 512);
    EXPECT_EQ(ReadWholeFile(target), expected);
}

TEST_F(CopyFiles, GaugeAndProgressFollowTheChunks) {
    Prepare(Pattern(kMiB));
    CopySectors(window, source, target, kMiB, 512, 0);
    using G = FakeWindow::GaugeState;
    // The second field is the maximum and the third the progress. Progress climbs in steps of
    // kChunk / 1024 = 256 and falls back to 0 in the last entry.
    const std::vector<G> expected = {{0, 100, 0},    {0, 1024, 0},   {0, 1024, 0}, {0, 1024, 256},
                                     {0, 1024, 512}, {0, 1024, 768}, {0, 1024, 0}};
    EXPECT_EQ(window.gaugeLog, expected);
    // One report per chunk, as (bytes done, total).
    const std::vector<std::pair<std::int64_t, std::int64_t>> reports = {
        {kChunk, kMiB}, {2 * kChunk, kMiB}, {3 * kChunk, kMiB}, {4 * kChunk, kMiB}};
    EXPECT_EQ(window.progressReports, reports);
    EXPECT_EQ(window.processCount, 4);
}

// Each case keeps size / unit below 2^31. Take 2^41 bytes: at unit 1024 that would be 2^31, one
// past INT32_MAX, so the unit doubles to 2048, giving 2^30. For INT64_MAX, unit 2^32 leaves just
// under 2^31.
TEST(GaugeUnit, GrowsSoThatTheRangeFits32Bits) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {0, 1024},
        {(std::int64_t{1} << 41) - 1, 1024},  // just below 2 TiB
        {std::int64_t{1} << 41, 2048},
        {std::int64_t{1} << 50, std::int64_t{1} << 20},
        {INT64_MAX, std::int64_t{1} << 32},
    };
    for (const auto& [size, unit] : cases) {
        EXPECT_EQ(GaugeUnit(size), unit) << size;
    }
}

TEST_F(CopyFiles, SourceOf4TiBKeepsTheGaugeRight) {
    const std::int64_t size = std::int64_t{4} << 40;
    Prepare("");
    std::error_code error;
    // The error_code overload turns a file system without large sparse files into a skip instead
    // of a thrown exception.
    std::filesystem::resize_file(source, size, error);
    if (error) {
        GTEST_SKIP() << "the temporary folder holds no sparse file of 4 TiB";
    }
    // Only the last two chunks are copied, so the gauge values here come from positions near 4
    // TiB.
    CopySectors(window, source, target, size, 512, size - 2 * kChunk);
    ASSERT_EQ(window.gaugeLog.size(), 5u);
    // 2^42 / 2048 would be 2^31 and overflow 32 bits, so the unit is 4096, giving a maximum of
    // 2^30.
    EXPECT_EQ(window.gaugeLog[1].maxValue, size / 4096);
    // Progress follows the absolute source position, not bytes written: after the first of the two
    // chunks it is (size - kChunk) / 4096.
    EXPECT_EQ(window.gaugeLog[3].progress, (size - kChunk) / 4096);
    TGauge atLastChunk;
    atLastChunk.SetMaxValue(window.gaugeLog[3].maxValue);
    atLastChunk.SetProgress(window.gaugeLog[3].progress);
    // The last chunk is 2^18 of 2^42 bytes, so the gauge must still show 99, not 100, before it
    // ends.
    EXPECT_EQ(atLastChunk.Percent(), 99);
}

// Clicks on Stop and Pause, either before the copy or during the event processing of a chunk.
struct ClickCase {
    const char* name;
    bool stopBefore, pauseBefore;  // clicked while no copy ran
    // A value of 0 matches no call, so only the before-flags act in those cases.
    int clickAt;                   // ProcessMessages call (1-based) that handles the click
    bool stop, pause;
    std::int64_t chunksWritten;
    int pauseBoxes;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyClicks : public CopyFiles, public testing::WithParamInterface<ClickCase> {};

TEST_P(CopyClicks, TakeEffectAtTheNextChunk) {
    const ClickCase& c = GetParam();
    const std::string input = Pattern(kMiB);
    Prepare(input);
    // The Idle cases expect all four chunks, so flags set before CopySectors must be cleared when
    // it starts.
    window.stop = c.stopBefore;
    window.pause = c.pauseBefore;
    // The flags are ORed so a click stays in force after its call.
    window.onProcessMessages = [&](int n) {
        if (n == c.clickAt) {
            window.stop = window.stop || c.stop;
            window.pause = window.pause || c.pause;
        }
    };

    const CopyResult result = CopySectors(window, source, target, kMiB, 512, 0);

    // The chunk whose events handled a Stop is still written: a Stop at call 2 leaves two chunks.
    // When both are clicked at call 1, Stop wins and no box is shown.
    EXPECT_EQ(result.stopped, c.chunksWritten < 4);
    EXPECT_EQ(result.bytesWritten, c.chunksWritten * kChunk);
    EXPECT_EQ(result.sourcePosition, c.chunksWritten * kChunk);
    const std::string copied = input.substr(0, c.chunksWritten * kChunk);
    EXPECT_EQ(ReadWholeFile(target), copied);
    EXPECT_EQ(static_cast<int>(window.messages.size()), c.pauseBoxes);
    // Every pause box shows the same text.
    for (const std::string& text : window.messages) {
        EXPECT_EQ(text, "继续...");
    }
    EXPECT_EQ(window.Gauge().Progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyClicks,
    testing::Values(ClickCase{"StopDuringSecondChunk", false, false, 2, true, false, 2, 0},
                    ClickCase{"StopDuringLastChunk", false, false, 4, true, false, 4, 0},
                    ClickCase{"PauseShowsOneBox", false, false, 2, false, true, 4, 1},
                    ClickCase{"StopAndPauseEndWithoutBox", false, false, 1, true, true, 1, 0},
                    ClickCase{"StopWhileIdleForgotten", true, false, 0, false, false, 4, 0},
                    ClickCase{"PauseWhileIdleForgotten", false, true, 0, false, false, 4, 0}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(CopyFiles, PauseBoxComesBeforeTheNextChunk) {
    Prepare(Pattern(kMiB));
    window.onProcessMessages = [&](int n) { window.pause = window.pause || n == 2; };
    CopySectors(window, source, target, kMiB, 512, 0);
    // The box follows the second call and comes before the third chunk's call.
    const std::vector<std::string> expected = {"ProcessMessages", "ProcessMessages",
                                               "ShowMessage: 继续...", "ProcessMessages",
                                               "ProcessMessages"};
    EXPECT_EQ(window.events, expected);
}

// Unreadable spots of the source, injected by the layer.
struct ReadFaultCase {
    const char* name;
    std::int32_t sectorSize;
    std::int64_t fileSize;                  // bytes the source file really holds
    std::int64_t measuredSize;              // size the copy is told
    std::vector<FaultPlan::BadRange> bad;   // path filled in by the test
    std::vector<std::int64_t> zeroSectors;  // output sectors expected to be zeros
};

void PrintTo(const ReadFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyReadFaults : public CopyFiles, public testing::WithParamInterface<ReadFaultCase> {};

TEST_P(CopyReadFaults, UnreadableSectorsBecomeZerosInPlace) {
    const ReadFaultCase& c = GetParam();
    std::string input = Pattern(static_cast<std::size_t>(c.fileSize));
    Prepare(input);
    FaultPlan plan;
    // Taken by value so the shared parameter keeps its empty path. The path is set here because
    // each test has its own temporary folder.
    for (FaultPlan::BadRange range : c.bad) {
        range.path = source;
        plan.badReads.push_back(range);
    }
    ScopedFaultPlan faults(plan);

    const CopyResult result = CopySectors(window, source, target, c.measuredSize, c.sectorSize, 0);

    // Pads the input to the told size. In each listed case fileSize equals measuredSize, so this
    // changes nothing.
    input.resize(static_cast<std::size_t>(c.measuredSize), '\0');
    EXPECT_EQ(result.unreadableSectors, static_cast<std::int64_t>(c.zeroSectors.size()));
    EXPECT_EQ(ReadWholeFile(target), ExpectedTarget(input, 0, c.sectorSize, {}, c.zeroSectors));
}

using Bad = FaultPlan::BadRange;
// A single bad byte zeroes its whole sector. In TwoSpotsInOneChunk, byte 100 of sector 700 lies in
// the kept 512 bytes, so output sector 700 is zeroed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyReadFaults,
    testing::Values(
        ReadFaultCase{
            "FailedReadInFirstChunk", 512, kMiB, kMiB, {Bad{"", 600 * 512, 602 * 512}}, {600, 601}},
        ReadFaultCase{"ShortReadInFirstChunk",
                      512,
                      kMiB,
                      kMiB,
                      {Bad{"", 600 * 512 + 3, 600 * 512 + 4, true}},
                      {600}},
        // The first sector of the second chunk: the buffer still holds the first chunk.
        ReadFaultCase{
            "FirstSectorOfSecondChunk", 512, kMiB, kMiB, {Bad{"", kChunk, kChunk + 512}}, {512}},
        ReadFaultCase{"TwoSpotsInOneChunk",
                      520,
                      2 * 512 * 520,
                      2 * 512 * 520,
                      {Bad{"", 3 * 520, 3 * 520 + 1}, Bad{"", 700 * 520 + 100, 700 * 520 + 101}},
                      {3, 700}},
        ReadFaultCase{"WholeChunkUnreadable",
                      522,
                      3 * 512 * 522,
                      3 * 512 * 522,
                      {Bad{"", 512 * 522, 2 * 512 * 522}},
                      [] {
                          // The whole second source chunk fails, so output sectors 512 to 1023 are
                          // expected to be zeros.
                          std::vector<std::int64_t> sectors;
                          for (std::int64_t k = 512; k < 1024; ++k) {
                              sectors.push_back(k);
                          }
                          return sectors;
                      }()}),
    [](const testing::TestParamInfo<ReadFaultCase>& info) { return std::string(info.param.name); });

// Targets that refuse what the copy writes.
struct WriteFaultCase {
    const char* name;
    std::int64_t offset;  // where the layer refuses
    bool shortWrite;
    std::int64_t failedAt;  // byte the message names: the start of the failed write
    std::int64_t kept;      // bytes the target holds
};

void PrintTo(const WriteFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyWriteFaults : public CopyFiles, public testing::WithParamInterface<WriteFaultCase> {};

TEST_P(CopyWriteFaults, StopAtOnceNamingTheByte) {
    const WriteFaultCase& c = GetParam();
    const std::string input = Pattern(kMiB);
    Prepare(input);
    FaultPlan plan;
    plan.badWrites.push_back({target, c.offset, c.shortWrite});
    ScopedFaultPlan faults(plan);
    try {
        CopySectors(window, source, target, kMiB, 512, 0);
        FAIL() << "the copy ended normally";
    } catch (const EWriteError& e) {
        const std::string prefix =
            "Cannot write file \"" + target + "\" at byte " + std::to_string(c.failedAt) + ". ";
        EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix) << e.Message();
        EXPECT_GT(e.Message().size(), prefix.size()) << "no system text";
    }
    EXPECT_EQ(ReadWholeFile(target), input.substr(0, c.kept));
    // One ProcessMessages call per chunk up to the failing one. 300000 / 262144 is 1, plus one
    // gives 2; a failure at byte 0 still gives 1.
    EXPECT_EQ(window.processCount, static_cast<int>(c.offset / kChunk) + 1);
    EXPECT_EQ(window.Gauge().Progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyWriteFaults,
                         testing::Values(WriteFaultCase{"Failed", 300000, false, kChunk, kChunk},
                                         // A write that stops part-way fails as a whole.
                                         WriteFaultCase{"Short", 300000, true, kChunk, 300000},
                                         WriteFaultCase{"FailedFirstWrite", 0, false, 0, 0}),
                         [](const testing::TestParamInfo<WriteFaultCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CopyFiles, FullDeviceRefusesTheWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full; the fault plan's write faults "
                    "stand for it";
#endif
    folder.WriteFile("source.img", Pattern(4096));
    try {
        // Writes to /dev/full fail, so the very first write at byte 0 is refused.
        CopySectors(window, source, "/dev/full", 4096, 512, 0);
        FAIL() << "the copy ended normally";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot write file \"/dev/full\" at byte 0. ", 0), 0u)
            << e.Message();
    }
}

TEST_F(CopyFiles, FailedFlushIsAWriteFailureAlsoAfterStop) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "to the end");
        Prepare(Pattern(kMiB));
        // Stopping at call 2 must still flush, and the failed flush must still throw.
        window.onProcessMessages = [&](int n) { window.stop = stop && n == 2; };
        FaultPlan plan;
        plan.failFlush.push_back(target);
        ScopedFaultPlan faults(plan);
        try {
            CopySectors(window, source, target, kMiB, 512, 0);
            ADD_FAILURE() << "the copy ended normally";
        } catch (const EWriteError& e) {
            const std::string prefix = "Cannot flush file \"" + target + "\". ";
            EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix) << e.Message();
        }
    }
}

TEST_F(CopyFiles, RefusesSectorSizesItCannotCut) {
    Prepare(Pattern(4096), "kept");
    // These sizes are refused, while 512, 518, 520 and 522 are accepted by the tests above.
    for (const std::int32_t size : {0, 511, 513, 1024}) {
        try {
            CopySectors(window, source, target, 4096, size, 0);
            ADD_FAILURE() << size << " accepted";
        } catch (const EInvalidArgument& e) {
            EXPECT_EQ(e.Message(), "Sector size " + std::to_string(size) + " is not supported");
        }
    }
    // The size check throws before the target is touched.
    EXPECT_EQ(ReadWholeFile(target), "kept");
}

TEST_F(CopyFiles, TargetThatCannotBeOpenedLeavesTheGaugeAtZero) {
    folder.WriteFile("source.img", Pattern(4096));
    // The progress is preset so the test shows it is reset to zero even when the target cannot be
    // opened.
    window.Gauge().SetProgress(50);
    EXPECT_THROW(CopySectors(window, source, folder.File("missing.img"), 4096, 512, 0),
                 EFOpenError);
    EXPECT_EQ(window.Gauge().Progress(), 0);
    // The copy fails before any events are processed.
    EXPECT_EQ(window.processCount, 0);
}

}  // namespace
