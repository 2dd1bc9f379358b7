// How the copy opens its resolved source and target: by the name they were resolved from, and
// only when it still leads to what was resolved (and, for a device, asked about).
#pragma once

#include <memory>

#include "engine/endpoints/encoded_image_stream.h"
#include "engine/endpoints/endpoint.h"
#include "engine/endpoints/file_stream.h"
#include "engine/endpoints/image_stream.h"

namespace varnel {

// The copy's source, opened read-only; a disk or volume past the system's cache where it allows
// that (the copy reads it ahead in large blocks itself), a compressed image file through its
// decoder (a DecodedImageStream). Raises EFOpenError as TFileStream does, and when the name now
// leads elsewhere than when it was resolved; EReadError for a compressed file that no longer
// decodes from its start.
std::unique_ptr<ImageStream> OpenCopySource(const Endpoint& source);

// The copy's target, opened for writing: the standard output, a pipe for writing only (so that
// its reader sees the end when the copy closes it), a disk or volume past the system's cache
// and claimed for this program alone, a compressed image file through its encoder as
// `encoding` says, a fixed virtual hard disk with its footer. Raises like OpenCopySource,
// EFOpenError when a device cannot be claimed, and EWriteError as EncodedImageStream does. A
// disk or volume target's stream is a TFileStream.
std::unique_ptr<ImageStream> OpenCopyTarget(const Endpoint& target,
                                            const EncodingSettings& encoding = {});

}  // namespace varnel
