#include "engine/job/map_progress.h"

#include "engine/copy/map_file.h"
#include "engine/copy/map_keeper.h"
#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/job_plan.h"
#include "engine/job/window_services.h"

namespace varnel {

namespace {

MapProgress Foreign(const std::string& mapPath, std::string reason) {
    MapProgress progress;
    progress.state = MapProgress::State::Foreign;
    progress.mapPath = mapPath;
    progress.reason = std::move(reason);
    return progress;
}

// What the map of a plan that goes on from it says, read as the copy reads it.
MapProgress ProgressOf(const CopyPlan& plan, const std::string& mapPath) {
    const MapIdentity identity = MapIdentityOf(plan);
    const std::int64_t sectors = plan.layout.sectors;
    const RescueMap map =
        ParseMapFile(ReadMapFile(plan.options.mapPath, LargestMapFile(identity, sectors)), identity,
                     plan.options.mapPath);
    MapProgress progress;
    progress.state = MapProgress::State::Resumable;
    progress.mapPath = mapPath;
    progress.unreadableSectors = map.Count(SectorState::Unreadable);
    progress.pendingSectors = map.Count(SectorState::NotTried) + map.Count(SectorState::NotScraped);
    const std::int64_t dealt = sectors - progress.pendingSectors;
    progress.percent = sectors == 0 ? 100 : static_cast<int>(dealt * 100 / sectors);
    progress.sourceByte = plan.layout.SourcePosition(map.FirstPending());
    return progress;
}

}  // namespace

MapProgress InspectMap(const JobInputs& inputs) {
    if (inputs.MapPath.empty() || inputs.SectorSize == 0 || !MapFileExists(inputs.MapPath)) {
        return {};
    }
    const std::string mapPath = win::GetFullPathNameA(inputs.MapPath);
    // A job that goes on from the map creates only a missing target: it is asked about first.
    if (win::GetFileAttributesA(inputs.TargetPath.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
        return Foreign(mapPath,
                       Format("The map \"%s\" belongs to the image \"%s\", which is "
                              "missing: the copy cannot go on from it.",
                              mapPath.c_str(), win::GetFullPathNameA(inputs.TargetPath).c_str()));
    }
    // The plan of the job that goes on from the map, which keeps its target file as it is;
    // without a verify, which such a job refuses.
    JobInputs goingOn = inputs;
    goingOn.Verify = false;
    std::optional<CopyPlan> plan = PlanJob(goingOn);
    if (!plan) {
        return {};
    }
    try {
        CheckPlan(*plan);
        return ProgressOf(*plan, mapPath);
    } catch (const EMapError& error) {
        return Foreign(mapPath, error.Message());
    }
}

}  // namespace varnel
