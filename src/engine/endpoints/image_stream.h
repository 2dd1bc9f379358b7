// An open source or target as the copy reads and writes it: a disk, a volume or an image file
// through the layer, and whatever else an endpoint can be read or written as.
#pragma once

#include <cstdint>
#include <string>

#include "platform/winapi.h"

namespace varnel {

class ImageStream {
  public:
    virtual ~ImageStream() = default;

    // One read or write at the current position: the bytes done, 0 on failure. They never
    // raise; LastError() tells why the last one failed or came up short (ERROR_SUCCESS for a
    // read that met the end of the data).
    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;

    // Position from the beginning; setting it raises nothing.
    virtual void SetPosition(std::int64_t position) = 0;
    // True when the stream can be positioned: a file or a device, not a pipe.
    virtual bool CanSeek() const = 0;
    // Writes all that is still held for the stream to the device; false when that failed.
    virtual bool Flush() = 0;
    // The image is written as far as it goes: a target that keeps the image in a format of its
    // own writes what it still holds back and closes the format (a compressed file's last frame
    // and index, a virtual disk's footer), so that the file is whole up to there. Called once
    // when a copy ends in any way, before its last flush; false when that failed.
    virtual bool Finish() { return true; }
    // The image bytes from the start that a flush makes sure of on a target: all that was
    // written, unless the target hands the image on to its file in whole units only (the frames
    // of a compressed file).
    virtual std::int64_t HeldImageBytes() const;

    virtual win::DWORD LastError() const = 0;
    // What LastError() means, as messages give it: the system's text, or the stream's own
    // account of the failure.
    virtual std::string LastErrorText() const;
    // The name it was opened by, as messages give it.
    virtual const std::string& FileName() const = 0;
};

}  // namespace varnel
