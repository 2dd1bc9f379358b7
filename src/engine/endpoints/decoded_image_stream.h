// A compressed or container image file read as the image inside it: a decoder over the file,
// running ahead of the reader on a thread of its own, so that decoding overlaps the writing of
// what was decoded before.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/endpoints/compressed/image_decoder.h"
#include "engine/endpoints/compressed_file.h"
#include "engine/endpoints/file_stream.h"

namespace varnel {

class DecodedImageStream final : public ImageStream {
  public:
    // Told the bytes of the file from its start, each once and in order.
    using FileBytes =
        std::function<void(std::int64_t offset, const std::uint8_t* bytes, std::size_t length)>;

    // The image inside `file`, which is `unbuffered` when it was opened past the system's cache.
    // `fileBytes` (may be empty) is told the file's bytes as decoding reads them in order (see
    // ReadRestOfFile). Raises EReadError when the file cannot be decoded from its start.
    explicit DecodedImageStream(TFileStream file, bool unbuffered = false,
                                FileBytes fileBytes = {});
    ~DecodedImageStream() override;
    DecodedImageStream(const DecodedImageStream&) = delete;
    DecodedImageStream& operator=(const DecodedImageStream&) = delete;

    // Image bytes at the current image position. A corrupt or truncated file, or one that
    // cannot be read, fails with ERROR_INVALID_DATA and the failure told by LastErrorText(),
    // after the image bytes before the failure; never with a bad sector's error, since nothing
    // after a damaged place can be decoded.
    std::int32_t Read(void* buffer, std::int32_t count) override;
    // Refused: the file is only read.
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // A move to the current position costs nothing; any other one stops the decoding ahead and
    // moves the decoder, which for some formats means decoding from the start again.
    void SetPosition(std::int64_t position) override;
    bool CanSeek() const override { return true; }
    bool Flush() override { return true; }
    win::DWORD LastError() const override { return lastError_; }
    std::string LastErrorText() const override;
    const std::string& FileName() const override { return file_.FileName(); }

    ImageFormat FileFormat() const { return decoder_->FileFormat(); }
    // The image's size where the format states it.
    std::optional<std::int64_t> ImageSize() const { return decoder_->ImageSize(); }
    // How far decoding has come into the compressed file, and its length: what a gauge follows
    // where the image's size is unknown. Asked from any thread.
    std::int64_t CompressedPosition() const { return compressedPosition_.load(); }
    std::int64_t CompressedLength() const { return decoder_->CompressedLength(); }

    // Tells `fileBytes` the rest of the file, which decoding did not read in order (an index at
    // its end, a footer). Raises EReadError when the file cannot be read.
    void ReadRestOfFile();

  private:
    // Decoded image bytes, or the failure that ended decoding after them.
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
        bool last = false;  // the image ends, or decoding failed, after these bytes
        std::string failure;
    };

    void StartAhead();
    void StopAhead();
    void DecodeAhead();
    void Decode(Block& block);
    std::int32_t Fail(const std::string& failure);

    TFileStream file_;
    std::unique_ptr<FileCompressedSource> fileSource_;
    class InOrderSource;
    std::unique_ptr<InOrderSource> tellingSource_;  // fileSource_, telling fileBytes
    std::unique_ptr<ImageDecoder> decoder_;
    std::atomic<std::int64_t> compressedPosition_{0};

    std::int64_t position_ = 0;  // the image position of the next Read
    win::DWORD lastError_ = win::ERROR_SUCCESS;
    std::string failure_;      // why the last Read failed
    std::string seekFailure_;  // a move that failed: every Read fails with it

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Block>> ready_;  // decoded, in image order
    std::vector<std::unique_ptr<Block>> free_;
    bool ended_ = false;  // the decoding ahead has handed over its last block
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace varnel
