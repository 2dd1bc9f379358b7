/*
 * Reads and writes a compressed file through a TFileStream, keeping its own read position and
 * write length and setting the stream's position before each transfer. The source either reads
 * straight into the caller's buffer or, for an unbuffered handle, reloads an aligned 1 MiB block
 * whenever the position leaves it and copies out of that block. Failures become EReadError or
 * EWriteError with the system's error text.
 */
#include "engine/endpoints/compressed_file.h"

#include <algorithm>
#include <cstring>

#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

// Reads past the system's cache take whole units of the volume's sector, at most this large,
// into a buffer that starts at a multiple of it.
constexpr std::int64_t kAlignment = 4096;
// 1 MiB is a whole number (256) of alignment units, so every block read stays a whole number of
// units.
constexpr std::int64_t kBlockBytes = 1 << 20;
// The most one call of the layer moves.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

}  // namespace

// The block buffer is allocated only for unbuffered reads; otherwise it is empty and never
// touched.
FileCompressedSource::FileCompressedSource(TFileStream& file, bool unbuffered)
    : file_(file),
      unbuffered_(unbuffered),
      name_(win::GetFullPathNameA(file.FileName())),
      length_(file.Size()),
      block_(unbuffered ? static_cast<std::size_t>(kBlockBytes) : 0,
             static_cast<std::size_t>(kAlignment)) {}

void FileCompressedSource::Fail(std::int64_t position) const {
    throw EReadError(Format("Cannot read file \"%s\" at byte %lld. %s", name_.c_str(),
                            static_cast<long long>(position),
                            SystemErrorText(file_.LastError()).c_str()));
}

void FileCompressedSource::Load(std::int64_t position) {
    // Rounded down to the alignment: position 10000 loads from 8192.
    blockStart_ = position / kAlignment * kAlignment;
    // Cleared first so that, if the read throws, no stale bytes count as loaded.
    blockFilled_ = 0;
    file_.SetPosition(blockStart_);
    const std::int32_t got = file_.Read(block_.Data(), static_cast<std::int32_t>(kBlockBytes));
    // Zero bytes with no error is the file's end, not a failure.
    if (got == 0 && file_.LastError() != win::ERROR_SUCCESS) {
        Fail(blockStart_);
    }
    blockFilled_ = got;
}

std::size_t FileCompressedSource::ReadDirectly(std::uint8_t* buffer, std::size_t count) {
    file_.SetPosition(position_);
    std::size_t done = 0;
    while (done < count) {
        // The stream takes 32-bit counts, so reads go in pieces of at most 1 GiB.
        const auto piece = static_cast<std::int32_t>(std::min(count - done, kLargestTransfer));
        const std::int32_t got = file_.Read(buffer + done, piece);
        if (got == 0 && file_.LastError() != win::ERROR_SUCCESS) {
            Fail(position_ + static_cast<std::int64_t>(done));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    position_ += static_cast<std::int64_t>(done);
    return done;
}

std::size_t FileCompressedSource::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!unbuffered_) {
        return ReadDirectly(out, count);
    }
    std::size_t done = 0;
    while (done < count && position_ < length_) {
        if (position_ < blockStart_ || position_ >= blockStart_ + blockFilled_) {
            Load(position_);
            if (position_ >= blockStart_ + blockFilled_) {
                break;  // the file is shorter now than it was
            }
        }
        // Copies what the block holds past the position, up to what is still wanted; with the
        // block at 8192, position 10000 starts 1808 bytes in.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            blockStart_ + blockFilled_ - position_, static_cast<std::int64_t>(count - done)));
        std::memcpy(out + done, block_.Data() + (position_ - blockStart_), n);
        done += n;
        position_ += static_cast<std::int64_t>(n);
    }
    return done;
}

FileCompressedSink::FileCompressedSink(TFileStream& file)
    : file_(file), name_(win::GetFullPathNameA(file.FileName())), length_(file.Size()) {}

void FileCompressedSink::Fail(const std::string& message) {
    lastError_ = file_.LastError();
    throw EWriteError(message + " " + SystemErrorText(lastError_));
}

void FileCompressedSink::Write(const void* data, std::size_t count) {
    lastError_ = win::ERROR_SUCCESS;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Every write starts at the tracked length, so the sink only appends.
    file_.SetPosition(length_);
    while (count > 0) {
        const auto piece = static_cast<std::int32_t>(std::min(count, kLargestTransfer));
        const std::int32_t done = file_.Write(bytes, piece);
        if (done <= 0) {
            Fail(Format("Cannot write file \"%s\" at byte %lld.", name_.c_str(),
                        static_cast<long long>(length_)));
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
        // length_ grows with each piece, so a failure reports the byte where writing stopped.
        length_ += done;
    }
}

void FileCompressedSink::Truncate(std::int64_t length) {
    lastError_ = win::ERROR_SUCCESS;
    file_.SetPosition(length);
    if (!win::SetEndOfFile(file_.Handle())) {
        lastError_ = win::GetLastError();
        throw EWriteError(Format("Cannot cut file \"%s\" back to %lld bytes. %s", name_.c_str(),
                                 static_cast<long long>(length),
                                 SystemErrorText(lastError_).c_str()));
    }
    // Set only after the cut succeeds; later writes append from the new end.
    length_ = length;
}

void FileCompressedSink::Flush() {
    lastError_ = win::ERROR_SUCCESS;
    if (!file_.Flush()) {
        Fail(Format("Cannot flush file \"%s\".", name_.c_str()));
    }
}

}  // namespace varnel
