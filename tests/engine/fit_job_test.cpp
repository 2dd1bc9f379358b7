// The window's job onto a disk a little smaller than the image: the device question says what
// is left out and why, and its answer decides.
#include <gtest/gtest.h>

#include "engine/job/imaging_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/partitioned_image.h"
#include "support/scoped_device_map.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

// One answer to the device question, and the outcome kind the job must end with for it.
struct AnswerCase {
    const char* name;
    bool yes;
    JobOutcome::Kind kind;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class FitQuestion : public testing::TestWithParam<AnswerCase> {};

TEST_P(FitQuestion, SaysWhatIsLeftOutAndItsAnswerDecides) {
    const AnswerCase& c = GetParam();
    const TempDir folder;
    // One partition of 1024 sectors from sector 2048 ends at byte 1572864, 1.5 MB. The disk of 7
    // << 18 = 1835008 bytes is 262144 bytes short of the 2 MB image, and all of that gap lies past
    // the partition's end.
    const std::string image = MbrImage(2 << 20, {{2048, 1024}});
    const std::string before = Pattern(7 << 18, 3);
    const std::string disk = folder.WriteFile("disk0", before);
    const ScopedDeviceMap devices(DisksOnly({disk}));
    FakeWindow window;
    window.inputs.SourcePath = window.inputs.SourceFieldText = folder.WriteFile("in.img", image);
    window.inputs.TargetPath = window.inputs.TargetFieldText = "\\\\.\\PhysicalDrive0";
    // The single queued answer replies to the one device question the test expects.
    window.answers = {c.yes};

    const JobOutcome outcome = RunImagingJob(window);

    EXPECT_EQ(outcome.kind, c.kind);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_NE(window.questions[0].find(
                  "the image is written without its end: every partition of the image's MBR "
                  "ends within the first 1.5 MB; the 0.2 MB left out are unused.\n是否继续?"),
              std::string::npos)
        << window.questions[0];
    if (c.yes) {
        EXPECT_EQ(window.messages,
                  std::vector<std::string>{"Disk image complete!\nThe last 262144 bytes of the "
                                           "image, which are unused, were left out: the target "
                                           "is smaller."});
    }
    // On yes the disk holds the image's first 1835008 bytes; on no it keeps its earlier pattern
    // untouched.
    EXPECT_TRUE(SameBytes(ReadWholeFile(disk), c.yes ? image.substr(0, before.size()) : before));
}

INSTANTIATE_TEST_SUITE_P(Answers, FitQuestion,
                         testing::Values(AnswerCase{"Yes", true, JobOutcome::Kind::Copied},
                                         AnswerCase{"No", false, JobOutcome::Kind::Declined}));

}  // namespace
