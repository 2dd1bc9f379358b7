// The gauge of a copy from a source whose format does not state the image's size (gzip,
// bzip2): set over the compressed file's length, it follows the compressed bytes decoded, and
// the pass that reads the target back after the copy is shown on the same scale.
#pragma once

#include <cstdint>

#include "engine/copy/pass_host.h"
#include "engine/endpoints/decoded_image_stream.h"

namespace varnel {

// The copy: the position and the progress are the compressed bytes the source has decoded.
class CompressedProgressHost final : public PassHost {
  public:
    CompressedProgressHost(PassHost& host, const DecodedImageStream& source)
        : host_(host), source_(source) {}

    bool TakeTurn() override { return host_.TakeTurn(); }
    void ShowPosition(std::int64_t /*sourcePosition*/) override {
        host_.ShowPosition(source_.CompressedPosition());
    }
    void ReportProgress(std::int64_t /*done*/, std::int64_t /*total*/) override {
        host_.ReportProgress(source_.CompressedPosition(), source_.CompressedLength());
    }

  private:
    PassHost& host_;
    const DecodedImageStream& source_;
};

// A later pass over the image, now of a known size: its positions, from 0 to `range`, are
// shown on a gauge that spans `span`.
class RescaledProgressHost final : public PassHost {
  public:
    RescaledProgressHost(PassHost& host, std::int64_t range, std::int64_t span)
        : host_(host), range_(range), span_(span) {}

    bool TakeTurn() override { return host_.TakeTurn(); }
    void ShowPosition(std::int64_t sourcePosition) override {
        host_.ShowPosition(range_ > 0
                               ? static_cast<std::int64_t>(
                                     static_cast<long double>(sourcePosition) * span_ / range_)
                               : 0);
    }
    void ReportProgress(std::int64_t done, std::int64_t total) override {
        host_.ReportProgress(done, total);
    }

  private:
    PassHost& host_;
    std::int64_t range_;
    std::int64_t span_;
};

}  // namespace varnel
