// The compressed formats' two ends over an open file stream: a compressed or container file read
// through it, and one written through it. The stream stays its owner's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/endpoints/compressed/byte_stream.h"
#include "engine/endpoints/file_stream.h"
#include "platform/aligned_buffer.h"

namespace varnel {

// Reads the file. A handle opened past the system's cache (FILE_FLAG_NO_BUFFERING) is read in
// aligned blocks of whole 4096-byte units, as it needs it, and what is asked for is handed out
// from them; any other handle reads just the bytes asked for.
class FileCompressedSource final : public CompressedSource {
  public:
    explicit FileCompressedSource(TFileStream& file, bool unbuffered = false);

    const std::string& Name() const override { return name_; }
    // Raises EReadError "Cannot read file "%s" at byte %lld. %s" when a read fails.
    std::size_t Read(void* buffer, std::size_t count) override;
    void Seek(std::int64_t position) override { position_ = position; }
    std::int64_t Length() override { return length_; }
    std::int64_t Position() const { return position_; }

  private:
    void Load(std::int64_t position);
    std::size_t ReadDirectly(std::uint8_t* buffer, std::size_t count);
    [[noreturn]] void Fail(std::int64_t position) const;

    TFileStream& file_;
    bool unbuffered_;
    std::string name_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    AlignedBuffer block_;
    std::int64_t blockStart_ = 0;
    std::int64_t blockFilled_ = 0;
};

// Writes the file at its end, in the pieces the layer takes.
class FileCompressedSink final : public CompressedSink {
  public:
    explicit FileCompressedSink(TFileStream& file);

    // Raise EWriteError "Cannot write file "%s" at byte %lld. %s", "Cannot cut file "%s" back
    // to %lld bytes. %s" and "Cannot flush file "%s". %s"; LastError() tells the system's code.
    void Write(const void* data, std::size_t count) override;
    std::int64_t Length() override { return length_; }
    void Truncate(std::int64_t length) override;
    void Flush() override;

    win::DWORD LastError() const { return lastError_; }

  private:
    [[noreturn]] void Fail(const std::string& message);

    TFileStream& file_;
    std::string name_;
    std::int64_t length_;
    win::DWORD lastError_ = win::ERROR_SUCCESS;
};

}  // namespace varnel
