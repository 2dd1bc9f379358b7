// The two ends through which compressed image files are read and written. The engine gives
// them over its file stream; the tests over memory and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnel {

// A compressed (or container) file being read.
class CompressedSource {
  public:
    virtual ~CompressedSource() = default;
    // The file's full name, for error messages.
    virtual const std::string& Name() const = 0;
    // Reads up to `count` bytes at the current position and moves past them; fewer only at the
    // end of the file, 0 there. A failed read raises EReadError naming the file.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual std::int64_t Length() = 0;
};

// A compressed file being written, always at its end.
class CompressedSink {
  public:
    virtual ~CompressedSink() = default;
    // Appends all `count` bytes, or raises EWriteError.
    virtual void Write(const void* data, std::size_t count) = 0;
    virtual std::int64_t Length() = 0;
    // Cuts the file back to `length` bytes; the next write goes there.
    virtual void Truncate(std::int64_t length) = 0;
    // Puts everything written so far on the device.
    virtual void Flush() = 0;
};

}  // namespace varnel
