/*
 * Writes an image through a gzip or zstd encoder into a file sink, strictly front to back. The
 * file is emptied first unless a zstd copy goes on from kept frames. SetPosition only records a
 * move elsewhere, and Attempt turns encoder exceptions into lastError_ and failure_.
 */
#include "engine/endpoints/encoded_image_stream.h"

#include "engine/endpoints/compressed/gzip_encoder.h"
#include "engine/endpoints/compressed/zstd_encoder.h"
#include "engine/endpoints/compressed/zstd_resume.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

constexpr int kZstdDefaultLevel = 3;
constexpr int kGzipDefaultLevel = 6;

}  // namespace

EncodedImageStream::EncodedImageStream(TFileStream file, ImageFormat format,
                                       const EncodingSettings& settings)
    : file_(std::move(file)), sink_(file_) {
    // Only zstd can go on. A gzip target with goOnAfter set is still emptied and started anew.
    const bool goesOn = settings.goOnAfter && format == ImageFormat::Zstd;
    if (!goesOn) {
        sink_.Truncate(0);  // a file of that name that was kept: the image is made anew
    }
    if (format == ImageFormat::Gzip) {
        encoder_ = std::make_unique<GzipEncoder>(
            sink_, settings.level != 0 ? settings.level : kGzipDefaultLevel);
        return;
    }
    ZstdEncoderOptions options;
    options.level = settings.level != 0 ? settings.level : kZstdDefaultLevel;
    ZstdFrameIndex written;
    if (goesOn) {
        FileCompressedSource kept(file_);
        // The frames that are kept are handed to the encoder, and the image offset after them
        // becomes position_.
        ZstdResumePoint point = PrepareZstdResume(kept, sink_, *settings.goOnAfter);
        written = std::move(point.frames);
        position_ = point.imageOffset;
    }
    encoder_ = std::make_unique<ZstdEncoder>(sink_, options, std::move(written));
}

EncodedImageStream::~EncodedImageStream() = default;

// Runs the encoder's `work`; false with the failure kept when it raised.
template <typename Work>
bool EncodedImageStream::Attempt(Work work) {
    try {
        work();
        lastError_ = win::ERROR_SUCCESS;
        return true;
    } catch (const Exception& error) {
        // The file's own failure keeps the system's code; the encoder's is told in its words.
        lastError_ =
            sink_.LastError() != win::ERROR_SUCCESS ? sink_.LastError() : win::ERROR_INVALID_DATA;
        failure_ = error.Message();
    } catch (const std::bad_alloc&) {
        lastError_ = win::ERROR_NOT_ENOUGH_MEMORY;
    }
    return false;
}

std::int32_t EncodedImageStream::Read(void* /*buffer*/, std::int32_t /*count*/) {
    lastError_ = win::ERROR_ACCESS_DENIED;
    return 0;
}

std::int32_t EncodedImageStream::Write(const void* buffer, std::int32_t count) {
    // Example: with position_ at 4096, SetPosition(8192) makes every Write fail and name 8192 and
    // 4096, until a move back to 4096.
    if (misplaced_ >= 0) {
        lastError_ = win::ERROR_INVALID_DATA;
        failure_ = Format(
            "A compressed image is written front to back: it cannot go on at byte %lld, its "
            "end is at byte %lld.",
            static_cast<long long>(misplaced_), static_cast<long long>(position_));
        return 0;
    }
    // A count of 0 or less writes nothing and returns 0 without touching lastError_.
    if (count <= 0 || !Attempt([&] { encoder_->Write(buffer, static_cast<std::size_t>(count)); })) {
        return 0;
    }
    position_ += count;
    return count;
}

void EncodedImageStream::SetPosition(std::int64_t position) {
    misplaced_ = position == position_ ? -1 : position;
}

bool EncodedImageStream::Flush() {
    return Attempt([&] { sink_.Flush(); });
}

bool EncodedImageStream::Finish() {
    // The encoder's Finish runs once. Later calls return the first result, so a failed Finish is
    // not retried.
    if (!finished_) {
        finished_ = Attempt([&] { encoder_->Finish(); });
    }
    return *finished_;
}

std::string EncodedImageStream::LastErrorText() const {
    // Only ERROR_INVALID_DATA carries the encoder's own words. A file error kept by Attempt is
    // given as the system's text.
    return lastError_ == win::ERROR_INVALID_DATA ? failure_ : SystemErrorText(lastError_);
}

}  // namespace varnel
