/*
 * Compresses image bytes into one gzip member with zlib's deflate and appends each filled output
 * buffer to the sink. Write feeds input with no flush. Finish drains the rest, ends the member and
 * flushes the sink, and only then marks the member finished.
 */
#include "engine/endpoints/compressed/gzip_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace varnel {

namespace {
// Window bits of 15 plus 16 make zlib wrap the deflate data in a gzip header and trailer.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kOutputSize = 1 << 20;
}  // namespace

// One deflate stream, ended with the encoder.
struct GzipEncoder::Stream {
    z_stream z{};
    ~Stream() { deflateEnd(&z); }
};

GzipEncoder::GzipEncoder(CompressedSink& sink, int level)
    : sink_(sink), stream_(std::make_unique<Stream>()), output_(kOutputSize) {
    if (deflateInit2(&stream_->z, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
}

GzipEncoder::~GzipEncoder() = default;

void GzipEncoder::Write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    total_ += static_cast<std::int64_t>(count);
    while (count > 0) {
        // avail_in is a uInt, so a larger count goes in slices of UINT_MAX bytes.
        const auto n = static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX));
        stream_->z.next_in = const_cast<Bytef*>(bytes);
        stream_->z.avail_in = n;
        Deflate(Z_NO_FLUSH);
        bytes += n;
        count -= n;
    }
}

void GzipEncoder::Finish() {
    stream_->z.next_in = nullptr;
    stream_->z.avail_in = 0;
    Deflate(Z_FINISH);
    sink_.Flush();
    // Set only after the sink's flush returns, so a failed flush leaves CompleteImageBytes at 0.
    finished_ = true;
}

void GzipEncoder::Deflate(int flush) {
    for (;;) {
        stream_->z.next_out = output_.data();
        stream_->z.avail_out = static_cast<uInt>(output_.size());
        const int result = deflate(&stream_->z, flush);
        const std::size_t produced = output_.size() - stream_->z.avail_out;
        if (produced > 0) {
            sink_.Write(output_.data(), produced);
        }
        // With no flush, deflate is done once all input is taken and the 1 MiB buffer was not
        // filled; with Z_FINISH the loop runs until the member's end.
        if (result == Z_STREAM_END ||
            (flush == Z_NO_FLUSH && stream_->z.avail_in == 0 && stream_->z.avail_out > 0)) {
            return;
        }
    }
}

}  // namespace varnel
