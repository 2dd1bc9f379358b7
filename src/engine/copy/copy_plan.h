// One copy as the job planned and checked it before anything was written: what is read, what
// is written, how the image lies in the source, and how the copy goes about it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/copy/rescue_map.h"
#include "engine/copy/sector_layout.h"
#include "engine/copy/sector_patches.h"
#include "engine/endpoints/endpoint.h"

namespace varnel {

struct CopyOptions {
    // How often each sector of a bad area is read before it is written as zeros.
    int readAttempts = 1;
    // The map file that records the copy's progress, so that a later copy of the same source
    // to the same target goes on where this one ended; empty for none.
    std::string mapPath;
    // The target is a new, empty file: chunks of zeros are left as holes instead of written, so
    // the image of a mostly empty disk takes little room. It reads back the same.
    bool sparseTarget = false;
    // After the copy and its flush, read the image back from the target past the system's
    // cache and compare it with what was written (EVerifyError when it differs).
    bool verify = false;
    // The SHA-256 of the image written (CopyResult::sha256). Computed beside the copy while it
    // writes in order; when it writes out of order (bad areas, a resumed copy) the image is read
    // back from the target for it, in the same pass as the verify.
    bool hash = false;
    // Where each source sector's 512 bytes of data lie.
    SectorData sectorData = SectorData::First;
    // The compression level of a compressed target, on its format's scale; 0 for the format's
    // default.
    int compressionLevel = 0;
};

// A disk or volume target smaller than the image, which takes the image without its end
// because that end is unused: the plan's layout ends at the target's end.
struct TargetFit {
    SectorLayout image;                // the whole image, as it was planned before the cut
    std::string reason;                // why what is left out is unused
    std::vector<SectorPatch> patches;  // sectors the target is written other than the image has
};

struct CopyPlan {
    Endpoint source;
    Endpoint target;
    SectorLayout layout;
    CopyOptions options;
    // The map the copy starts from: the map file's, when it exists (sectors given up as
    // unreadable there are tried again), otherwise one with nothing tried.
    RescueMap startingMap{0};
    // The map file existed: the copy goes on where an earlier one ended.
    bool resuming = false;
    // The source's 520-byte sectors carry T10 protection tuples: every sector's is checked, and
    // a sector whose guard does not match its data is copied and counted.
    bool checkProtection = false;
    // What the job found of the sector size, where the user did not name it; empty otherwise.
    std::string sectorSizeFound;
    // The image cut to a target smaller than itself; nothing when the target takes it whole.
    std::optional<TargetFit> fit;

    // The image's bytes that the target does not get: its unused end, when it was fitted.
    std::int64_t LeftOutBytes() const {
        return fit ? fit->image.ImageBytes() - layout.ImageBytes() : 0;
    }
    // The sectors the target is written other than the image has them.
    std::span<const SectorPatch> Patches() const {
        return fit ? std::span<const SectorPatch>(fit->patches) : std::span<const SectorPatch>();
    }
};

}  // namespace varnel
