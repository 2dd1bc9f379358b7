// Decoding zstd frames: the decoding context every zstd decoder uses, and one whole frame held
// in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/endpoints/compressed/zstd_frames.h"

struct ZSTD_DCtx_s;

namespace varnel {

struct ZstdDContextFree {
    void operator()(ZSTD_DCtx_s* context) const;
};
using ZstdDContext = std::unique_ptr<ZSTD_DCtx_s, ZstdDContextFree>;

// A decoding context that takes windows up to kZstdMaxWindowLog; raises std::bad_alloc.
ZstdDContext MakeZstdDContext();

struct ZstdFrameError {
    std::string reason;           // one short sentence
    std::int64_t compressedByte;  // in the file
};

// Decodes the frame whose compressed bytes are `input` into `output` (resized to the frame's
// image size), checking its content checksum and its sizes; where it fails, why and where.
std::optional<ZstdFrameError> DecodeZstdFrame(ZSTD_DCtx_s* context, const ZstdFrame& frame,
                                              const std::vector<std::uint8_t>& input,
                                              std::vector<std::uint8_t>& output);

}  // namespace varnel
