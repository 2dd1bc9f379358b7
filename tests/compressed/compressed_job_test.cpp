// The imaging job from a compressed source whose format does not state the image's size: the
// gauge spans the compressed file and follows the compressed bytes decoded, and the pass that
// verifies the target afterwards stays on the same scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "compressed/codec_fixtures.h"
#include "compressed/memory_file.h"
#include "engine/endpoints/compressed/gzip_encoder.h"
#include "engine/job/imaging_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

TEST(CompressedJob, TheGaugeFollowsTheCompressedBytesOfASourceOfUnknownSize) {
    // Zeros that compress to almost nothing, then data that does not compress: the gauge stays
    // low over the zeros and rises over the data.
    const std::string image = std::string(24 << 20, '\0') + Pattern(2 << 20);
    MemoryFile gzip("image.gz");
    GzipEncoder encoder(gzip);
    encoder.Write(image.data(), image.size());
    encoder.Finish();
    const TempDir dir;
    FakeWindow window;
    window.inputs.SourcePath = dir.WriteFile("image.gz", gzip.Bytes());
    window.inputs.TargetPath = dir.File("out.img");
    window.inputs.TargetIsFile = true;
    window.inputs.SourceFieldText = window.inputs.TargetFieldText = "x";
    window.inputs.Verify = true;
    const auto compressed = static_cast<std::int64_t>(gzip.Bytes().size());

    const JobOutcome outcome = RunImagingJob(window);

    ASSERT_EQ(outcome.kind, JobOutcome::Kind::Copied);
    EXPECT_TRUE(outcome.copy.verified);
    EXPECT_TRUE(SameBytes(ReadWholeFile(window.inputs.TargetPath), image));
    const std::int32_t span = static_cast<std::int32_t>(compressed / 1024);
    // Set once, before the copy (the gauge begins with a MaxValue of its own, 100).
    const auto set = std::find_if(window.gaugeLog.begin(), window.gaugeLog.end(),
                                  [](const auto& state) { return state.maxValue != 100; });
    ASSERT_NE(set, window.gaugeLog.end());
    std::int32_t highest = 0;
    int low = 0;
    for (auto state = set; state != window.gaugeLog.end(); ++state) {
        EXPECT_EQ(state->maxValue, span);
        highest = std::max(highest, state->progress);
        low += state->progress < span / 4 ? 1 : 0;
    }
    EXPECT_GT(highest, span / 2);
    // Decoding runs at most a few MiB of the image ahead of the copy: most of the 96 chunks of
    // zeros are copied while the decoder is still in them.
    EXPECT_GT(low, 40);
    // The copy's progress counts compressed bytes up to the file's length; the verify's the
    // image's bytes.
    ASSERT_FALSE(window.progressReports.empty());
    EXPECT_EQ(window.progressReports.front().second, compressed);
    const auto copied = std::find(window.progressReports.begin(), window.progressReports.end(),
                                  std::make_pair(compressed, compressed));
    EXPECT_NE(copied, window.progressReports.end());
    EXPECT_EQ(window.progressReports.back(),
              std::make_pair(static_cast<std::int64_t>(image.size()),
                             static_cast<std::int64_t>(image.size())));
}

}  // namespace
}  // namespace varnel
