// Ctrl+C, SIGTERM, SIGHUP and SIGPIPE stop a copy after the current chunk, like the Stop
// button.
#include <gtest/gtest.h>

#include <csignal>

#include "cli_fixture.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "support/image_files.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

// This is 266240 bytes, the first chunk at `-s 520`; the stop message names it, but only the first
// 262144 bytes count as written.
constexpr std::int32_t kChunk = 512 * 520;

class StopSignalTest : public testing::TestWithParam<int> {};

TEST_P(StopSignalTest, EndsAfterTheChunkWithTheFlushedPrefix) {
    const int signal = GetParam();
    // The test's own handler is installed first, so the end of the test can check that the command
    // put it back.
    const ScopedTestHandler testHandler(signal);
    const TempDir folder;
    const std::string source = Pattern(4 * static_cast<std::size_t>(kChunk));
    const std::string in = folder.WriteFile("in.img", source);
    const std::string out = folder.File("out.img");
    const auto run = RunImage({"-s", "520", in, out}, SignalAfterFirstChunk(signal));

    EXPECT_EQ(run.status, kExitStopped);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(Format("Stopped at source byte %d; 262144 bytes were written to \"%s\".",
                                  kChunk, out.c_str())),
              std::string::npos)
        << run.err;
    const std::string image = ExpectedTarget(source, 0, 520, "");
    // Only the written prefix is compared; nothing is checked past it.
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), image.substr(0, 262144)));

    // The command's handler is gone again: the one before it is back.
    struct sigaction now {};
    // A null new action only reads the handler that is installed now; it changes nothing.
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &TestHandler);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE));

}  // namespace
