// A compressed file held in memory, readable and writable at once: what the decoders, the
// encoders and the resume read and write in the tests and the fuzzer.
#pragma once

#include <string>

#include "engine/endpoints/compressed/byte_stream.h"

namespace varnel {

class MemoryFile : public CompressedSource, public CompressedSink {
  public:
    explicit MemoryFile(std::string name, std::string bytes = {})
        : name_(std::move(name)), bytes_(std::move(bytes)) {}

    const std::string& Name() const override { return name_; }
    std::size_t Read(void* buffer, std::size_t count) override;
    void Seek(std::int64_t position) override { position_ = position; }
    std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }

    void Write(const void* data, std::size_t count) override;
    void Truncate(std::int64_t length) override;
    void Flush() override {}

    const std::string& Bytes() const { return bytes_; }

  private:
    std::string name_;
    std::string bytes_;
    std::int64_t position_ = 0;
};

}  // namespace varnel
