// A fixed virtual hard disk written as a target: the image as it is, followed by the disk's
// footer once the copy ends, so that Windows attaches the file as a disk.
#pragma once

#include <cstdint>
#include <string>

#include "engine/endpoints/file_stream.h"

namespace varnel {

class VhdImageStream final : public ImageStream {
  public:
    // Writes the image into `file`. A file that holds an image already (a copy that goes on)
    // has it end before its footer, if it has one.
    explicit VhdImageStream(TFileStream file);

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    void SetPosition(std::int64_t position) override;
    bool CanSeek() const override { return true; }
    bool Flush() override;
    // Pads the image with zeros to a whole sector, writes the footer after it and ends the
    // file there.
    bool Finish() override;
    win::DWORD LastError() const override { return lastError_; }
    const std::string& FileName() const override { return file_.FileName(); }

  private:
    // Writes all `count` bytes after the image at `position`; false when that failed.
    bool WriteAll(std::int64_t position, const void* bytes, std::int64_t count);

    TFileStream file_;
    std::int64_t position_ = 0;
    std::int64_t imageEnd_ = 0;  // the end of the furthest image byte written
    bool finished_ = false;
    win::DWORD lastError_ = win::ERROR_SUCCESS;
};

}  // namespace varnel
