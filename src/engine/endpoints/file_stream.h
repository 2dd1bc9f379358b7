// TFileStream: one open disk, volume or image file, owning one handle of the layer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/endpoints/image_stream.h"
#include "platform/unique_handle.h"
#include "platform/winapi.h"

namespace varnel {

// Open modes (the mode words of the stream class).
constexpr std::uint16_t fmOpenReadShared = 0x0040;       // read-only, others may read and write
constexpr std::uint16_t fmOpenReadWriteShared = 0x0042;  // read-write, others may read and write
constexpr std::uint16_t fmOpenWriteShared = 0x0041;      // write-only, others may read and write
// read-write, others may read but not write: a second writer is refused while it is open
constexpr std::uint16_t fmOpenReadWriteDenyWrite = 0x0022;
constexpr std::uint16_t fmCreate = 0xFFFF;  // a new empty file; an existing one is emptied

class TFileStream final : public ImageStream {
  public:
    // Opens the path in the given mode. Raises EFOpenError "Cannot open file "%s". %s", or
    // for fmCreate EFCreateError "Cannot create file "%s". %s", with the full path and the
    // system's error text. A disk or volume opened for writing takes writes only once it is
    // claimed (ClaimDevice).
    TFileStream(const std::string& fileName, std::uint16_t mode);
    // The same, with flags of CreateFileA added to the open (FILE_FLAG_NO_BUFFERING).
    TFileStream(const std::string& fileName, std::uint16_t mode, win::DWORD extraFlags);
    // Takes over a handle the layer opened (such as a standard stream's), under a name for
    // error messages; it is closed with the stream.
    TFileStream(win::HANDLE handle, std::string name);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    // The handle moves to the new stream; the old one is left without a handle.
    TFileStream(TFileStream&& other) noexcept;
    TFileStream& operator=(TFileStream&&) = delete;

    // One read or write at the current position: the number of bytes done, 0 on failure.
    // They never raise; LastError() tells why the last one failed or came up short.
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;

    // Position from the beginning; setting it raises nothing and its result is not looked at.
    std::int64_t Position() const;
    void SetPosition(std::int64_t position) override;
    // True when the stream can be positioned: a file or a device, not a pipe.
    bool CanSeek() const override;
    // The length in bytes (the position is kept).
    std::int64_t Size() const;
    // Writes all the system still holds for the stream to the device; false when that failed.
    bool Flush() override;

    // Claims the disk or volume for this stream alone until it closes (nothing to do for a
    // file); CheckDeviceClaim only asks whether that would succeed now. Both raise
    // EFOpenError "Cannot open file "%s". %s" with the reason when something else holds the
    // device or a volume on it.
    void ClaimDevice();
    void CheckDeviceClaim() const;

    win::HANDLE Handle() const { return handle_.Get(); }
    const std::string& FileName() const override { return fileName_; }
    win::DWORD LastError() const override { return lastError_; }

  private:
    [[noreturn]] void RaiseOpenError(win::DWORD error) const;

    std::string fileName_;
    win::UniqueHandle handle_;
    win::DWORD lastError_ = 0;
};

// The system's text for an error code, trailing characters below "!" and full stops cut off,
// as the open and create errors show it.
std::string SystemErrorText(win::DWORD errorCode);

}  // namespace varnel
