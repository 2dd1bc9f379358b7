// The plan of a copy, made from the resolved endpoints and the job's settings, and the one
// place where a plan that must not run is refused.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/copy/copy_plan.h"

namespace varnel {

struct JobInputs;

// True when a copy with the map file goes on where an earlier one ended: the file exists.
// Asked before the target is resolved, which may create a file of the map's name.
bool GoesOnFromMap(const std::string& mapPath);

// The plan of a copy of `source` (`sourceSize` bytes of it, from `startOffset` in sectors of
// `sectorSize` bytes) to `target`, `resuming` an earlier copy or not, and whether a new image
// file gets holes; it starts from a map with nothing tried (see CheckPlan). The settings are
// refused as they are read: a sector size other than 512, 518, 520 or 522 (EInvalidArgument "Sector
// size %d is not supported") and a negative start offset (EConvertError "Start offset %lld is
// negative").
CopyPlan PlanCopy(Endpoint source, Endpoint target, std::int64_t sourceSize,
                  std::int32_t sectorSize, std::int64_t startOffset, CopyOptions options,
                  bool resuming);

// The plan of the job Start runs, from the window's inputs: resolves the source, then the
// target (a new image file is created now, as measuring it always did), then reads the sector
// size and the start text. Nothing when no sector size was chosen: the job then copies
// nothing. Raises as ResolveSource, ResolveTarget and PlanCopy do, and EConvertError for a
// start text that is not an integer.
std::optional<CopyPlan> PlanJob(const JobInputs& inputs);

// Raises when the plan must not run, before anything of it is written, and takes the map the
// copy goes on from out of the map file once it is found to belong to this copy:
// - a stream target with a map (EMapError) or a verify (EWriteError): a stream cannot be
//   written again or read back;
// - a map or a compression level that a compressed endpoint does not allow (see
//   CheckCompressedPlan);
// - a target that is the source or holds its data (EFCreateError);
// - a disk or volume target with file systems that must stay mounted (EDeviceError);
// - a map file that is the source or the target (EMapError);
// - a verify of a copy that goes on from its map (EMapError): the earlier run kept no record
//   of what it wrote;
// - a disk or volume target too small for the image, where the source states its size
//   (EDeviceError), unless the image's end that it cannot take is unused: the plan is then
//   fitted to it (see FitToTarget);
// - a map file that cannot be read, is no map, belongs to another copy or to a target made
//   anew since, or says more was written than the target holds (EMapError).
void CheckPlan(CopyPlan& plan);

}  // namespace varnel
