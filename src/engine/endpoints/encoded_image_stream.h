// A compressed image file written as the image goes in: the image bytes, strictly in order, go
// through an encoder (a seekable .zst, a .gz) into the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/endpoints/compressed/image_encoder.h"
#include "engine/endpoints/compressed/image_format.h"
#include "engine/endpoints/compressed_file.h"
#include "engine/endpoints/file_stream.h"

namespace varnel {

// How a compressed target is written.
struct EncodingSettings {
    int level = 0;  // on the format's own scale; 0 for its default (zstd 3, gzip 6)
    // A copy that goes on from its map: the image bytes the map says were written. The .zst
    // keeps its whole frames up to there and is cut back after them; the image goes on from
    // the end of those frames.
    std::optional<std::int64_t> goOnAfter;
};

class EncodedImageStream final : public ImageStream {
  public:
    // Writes the image into `file` in `format` (ImageFormat::Zstd or ImageFormat::Gzip). Raises
    // EWriteError for a level the format does not take, and as PrepareZstdResume does when a
    // .zst is gone on with.
    EncodedImageStream(TFileStream file, ImageFormat format, const EncodingSettings& settings);
    ~EncodedImageStream() override;
    EncodedImageStream(const EncodedImageStream&) = delete;
    EncodedImageStream& operator=(const EncodedImageStream&) = delete;

    // Refused: the file is only written.
    std::int32_t Read(void* buffer, std::int32_t count) override;
    // Takes the next image bytes; a write anywhere else than where the image goes on fails.
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // The image goes on only where it ends: a move elsewhere makes the next write fail.
    void SetPosition(std::int64_t position) override;
    bool CanSeek() const override { return false; }
    bool Flush() override;
    // Compresses what is still held, writes the format's end (the seek table of a .zst, the
    // trailer of a .gz) and flushes.
    bool Finish() override;
    // The image bytes in whole frames written to the file (a .gz: none before Finish).
    std::int64_t HeldImageBytes() const override { return encoder_->CompleteImageBytes(); }
    win::DWORD LastError() const override { return lastError_; }
    std::string LastErrorText() const override;
    const std::string& FileName() const override { return file_.FileName(); }

  private:
    template <typename Work>
    bool Attempt(Work work);

    TFileStream file_;
    FileCompressedSink sink_;
    std::unique_ptr<ImageEncoder> encoder_;
    std::int64_t position_ = 0;    // where the image goes on
    std::int64_t misplaced_ = -1;  // a position elsewhere that a write was asked at
    std::optional<bool> finished_;
    win::DWORD lastError_ = win::ERROR_SUCCESS;
    std::string failure_;  // the encoder's own account of the last failure
};

}  // namespace varnel
