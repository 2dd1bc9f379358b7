// An image file has one writer at a time: a second job into the file that a job is writing
// (a window and a command, or a script started twice) is refused, and the first job's image is
// whole.
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "engine/job/imaging_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

TEST(OneWriter, ASecondJobIntoTheImageIsRefusedWhileTheFirstWrites) {
    const TempDir folder;
    const std::string first = Pattern(4 << 20, 1);
    const std::string out = folder.File("out.img");
    FakeWindow window;
    window.inputs.SourcePath = window.inputs.SourceFieldText = folder.WriteFile("a.img", first);
    window.inputs.TargetPath = window.inputs.TargetFieldText = out;
    window.inputs.TargetIsFile = true;
    const std::string second = folder.WriteFile("b.img", Pattern(4 << 20, 2));
    CommandRun during;
    window.onProcessMessages = [&](int n) {
        if (n == 2) {
            during = RunImage({"-q", second, out});
        }
    };

    const JobOutcome outcome = RunImagingJob(window);

    EXPECT_EQ(during.status, kExitFailed);
    EXPECT_EQ(during.err.rfind("Cannot create file \"" + out + "\". ", 0), 0u) << during.err;
#ifndef _WIN32  // Wine has texts of its own
    EXPECT_NE(during.err.find("because it is being used by another process"), std::string::npos)
        << during.err;
#endif
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::Copied);
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), first));
    // Once the first job has ended, the file takes a job again.
    EXPECT_EQ(RunImage({"-q", second, out}).status, kExitComplete);
}

}  // namespace
