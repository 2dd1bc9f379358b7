// How far an earlier copy came, as the window asks before it goes on from the map beside an
// image: a map of this copy, of another copy, of an image that is gone or cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/job/imaging_job.h"
#include "engine/job/map_progress.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using State = MapProgress::State;

// Fixture whose map sits beside the target. As in a struct, members initialise in declaration
// order, so the folder exists before the source is written and target is set before map is built
// from it.
struct MapJob {
    TempDir folder;
    FakeWindow window;
    std::string source = folder.WriteFile("source.img", Pattern(3 << 20));
    std::string target = folder.File("target.img");
    std::string map = target + ".map";

    MapJob() {
        JobInputs& inputs = window.inputs;
        inputs.SourcePath = inputs.SourceFieldText = source;
        inputs.TargetPath = inputs.TargetFieldText = target;
        inputs.TargetIsFile = true;
        inputs.MapPath = map;
    }
    // A copy stopped after its first chunk: 512 of 6144 sectors copied.
    void StoppedCopy() {
        // Stops on the first ProcessMessages call, then clears the hook and the flag so that later
        // runs in the case go to the end.
        window.onProcessMessages = [this](int n) { window.stop = n == 1; };
        RunImagingJob(window);
        window.onProcessMessages = {};
        window.stop = false;
    }
};

TEST(InspectMap, SaysWhetherTheMapIsThisCopysAndHowFarItCame) {
    struct Case {
        const char* name;
        std::function<void(MapJob&)> setup;
        State state;
        int percent;
        std::int64_t sourceByte;
        std::int64_t unreadable;
        std::int64_t pending;
        std::string reasonStart;  // Foreign: how the reason begins, after the map's name
    };
    // For the stopped case, 262144 of 3145728 bytes is 8 percent; 512 of 6144 sectors are done,
    // which leaves 5632 pending.
    const Case cases[] = {
        {"no map", [](MapJob&) {}, State::None, 0, 0, 0, 0, ""},
        {"no sector size",
         [](MapJob& j) {
             j.StoppedCopy();
             // With the map in place, a sector size of 0 still gives None.
             j.window.inputs.SectorSize = 0;
         },
         State::None, 0, 0, 0, 0, ""},
        {"stopped", [](MapJob& j) { j.StoppedCopy(); }, State::Resumable, 8, 262144, 0, 5632, ""},
        {"complete but one sector",
         [](MapJob& j) {
             FaultPlan plan;
             // A one-byte bad read at 2 MiB makes its whole sector unreadable, but the copy still
             // reaches 3 << 20, which is 100 percent.
             plan.badReads.push_back({j.source, 2 << 20, (2 << 20) + 1});
             // The plan ends with the lambda, so InspectMap runs with no faults in force.
             const ScopedFaultPlan faults(plan);
             RunImagingJob(j.window);
         },
         State::Resumable, 100, 3 << 20, 1, 0, ""},
        {"another source",
         [](MapJob& j) {
             // The map is written for other.img, then the source is restored, so the map names a
             // different source.
             j.window.inputs.SourcePath = j.folder.WriteFile("other.img", Pattern(3 << 20, 3));
             j.StoppedCopy();
             j.window.inputs.SourcePath = j.source;
         },
         State::Foreign, 0, 0, 0, 0, " belongs to another copy: its source is "},
        {"the image is gone",
         [](MapJob& j) {
             j.StoppedCopy();
             std::filesystem::remove(j.target);
         },
         State::Foreign, 0, 0, 0, 0, " belongs to the image \""},
        {"the image was cut short",
         [](MapJob& j) {
             j.StoppedCopy();
             // The map records 262144 bytes written, but the image now holds only 4096.
             std::filesystem::resize_file(j.target, 4096);
         },
         State::Foreign, 0, 0, 0, 0, " says 262144 bytes of the image were written, but "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapJob job;
        c.setup(job);
        const std::string mapBefore = ReadWholeFile(job.map);
        const std::string imageBefore = ReadWholeFile(job.target);
        // InspectMap sees only the inputs; the checks that follow show that looking writes
        // nothing.
        const MapProgress progress = InspectMap(job.window.inputs);
        EXPECT_EQ(progress.state, c.state);
        EXPECT_EQ(progress.percent, c.percent);
        EXPECT_EQ(progress.sourceByte, c.sourceByte);
        EXPECT_EQ(progress.unreadableSectors, c.unreadable);
        EXPECT_EQ(progress.pendingSectors, c.pending);
        if (c.state == State::Foreign) {
            // A Foreign reason begins with the quoted map path, then the case's own wording.
            EXPECT_EQ(progress.reason.rfind("The map \"" + job.map + "\"" + c.reasonStart, 0), 0u)
                << progress.reason;
        }
        // mapPath is checked only when a map was found.
        if (c.state != State::None) {
            EXPECT_EQ(progress.mapPath, job.map);
        }
        // Looking changes nothing.
        EXPECT_EQ(ReadWholeFile(job.map), mapBefore);
        EXPECT_EQ(ReadWholeFile(job.target), imageBefore);
        EXPECT_EQ(std::filesystem::exists(job.target), !imageBefore.empty());
    }
}

}  // namespace
