/*
 * Wraps a target file so that the copy writes the raw image through it, while the stream tracks
 * the furthest byte written; Finish then adds sector padding and a VHD footer. The constructor
 * finds where an existing image ends, stopping before a footer that parses, so a copy that goes on
 * writes over the old footer. Read, Write and SetPosition pass through to the file and keep
 * position_ and lastError_ up to date.
 */
#include "engine/endpoints/vhd_image_stream.h"

#include <algorithm>
#include <vector>

#include "engine/endpoints/compressed/vhd_footer.h"

namespace varnel {

namespace {

constexpr std::int64_t kSector = 512;

// Where the image a file holds ends: before its footer, or at the file's end.
std::int64_t ImageEndOf(TFileStream& file) {
    const std::int64_t length = file.Size();
    // A file shorter than a footer cannot end in one, so all of it counts as image.
    if (length < static_cast<std::int64_t>(kVhdFooterSize)) {
        return length;
    }
    VhdFooterBytes footer{};
    file.SetPosition(length - static_cast<std::int64_t>(kVhdFooterSize));
    const bool whole = file.Read(footer.data(), static_cast<std::int32_t>(footer.size())) ==
                       static_cast<std::int32_t>(footer.size());
    // The stream starts with position_ at 0, so the file must be put back there too.
    file.SetPosition(0);
    return whole && ParseVhdFooter(footer.data())
               ? length - static_cast<std::int64_t>(footer.size())
               : length;
}

}  // namespace

VhdImageStream::VhdImageStream(TFileStream file)
    : file_(std::move(file)), imageEnd_(ImageEndOf(file_)) {}

std::int32_t VhdImageStream::Read(void* buffer, std::int32_t count) {
    const std::int32_t done = file_.Read(buffer, count);
    lastError_ = file_.LastError();
    position_ += done;
    return done;
}

std::int32_t VhdImageStream::Write(const void* buffer, std::int32_t count) {
    const std::int32_t done = file_.Write(buffer, count);
    lastError_ = file_.LastError();
    position_ += done;
    // A write below the furthest end leaves it as is: 512 bytes written at 1024 on an end of 4096
    // keep 4096.
    imageEnd_ = std::max(imageEnd_, position_);
    return done;
}

void VhdImageStream::SetPosition(std::int64_t position) {
    file_.SetPosition(position);
    position_ = position;
}

bool VhdImageStream::Flush() {
    const bool flushed = file_.Flush();
    lastError_ = file_.LastError();
    return flushed;
}

bool VhdImageStream::WriteAll(std::int64_t position, const void* bytes, std::int64_t count) {
    file_.SetPosition(position);
    position_ = -1;  // the copy positions the stream again before it writes
    const bool whole = count == 0 || file_.Write(bytes, static_cast<std::int32_t>(count)) == count;
    lastError_ = file_.LastError();
    return whole;
}

bool VhdImageStream::Finish() {
    if (finished_) {
        return true;
    }
    // Never a hole: a file system may keep one sparse, and Windows attaches no sparse file.
    const std::int64_t disk = (imageEnd_ + kSector - 1) / kSector * kSector;
    // For example, imageEnd_ 1000 rounds up to disk 1024, giving 24 zero bytes. An end already on
    // a sector gives no padding, which WriteAll counts as written.
    const std::vector<std::uint8_t> padding(static_cast<std::size_t>(disk - imageEnd_));
    const VhdFooterBytes footer =
        MakeVhdFooter(static_cast<std::uint64_t>(disk), VhdTimestampNow(), NewVhdUniqueId());
    if (!WriteAll(imageEnd_, padding.data(), disk - imageEnd_) ||
        !WriteAll(disk, footer.data(), static_cast<std::int64_t>(footer.size()))) {
        return false;
    }
    // The file is cut right after the footer, which drops anything it held beyond it, such as a
    // longer earlier image.
    if (!win::SetEndOfFile(file_.Handle())) {
        lastError_ = win::GetLastError();
        return false;
    }
    finished_ = true;
    return true;
}

}  // namespace varnel
