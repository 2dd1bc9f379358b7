// The speed of the compressed formats' encoders and decoders, for comparison with the
// standard tools on the same file:
//   compressed_speed encode-zst SRC OUT [LEVEL [FRAME_MIB [THREADS]]]
//   compressed_speed encode-gz SRC OUT [LEVEL]
//   compressed_speed decode FILE
// An encoder takes SRC from memory (read in before the clock starts) and writes OUT; the
// decoder reads FILE and drops the image. Prints the seconds taken, and for an encoder the
// size written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/endpoints/compressed/gzip_encoder.h"
#include "engine/endpoints/compressed/image_decoder.h"
#include "engine/endpoints/compressed/zstd_encoder.h"
#include "engine/errors.h"

namespace {

// A source over a file opened at construction. The constructor seeks to the end to take the length
// once, so Read yields nothing until Seek moves the position.
class FileSource : public varnel::CompressedSource {
  public:
    explicit FileSource(std::string name) : name_(std::move(name)), in_(name_, std::ios::binary) {
        in_.seekg(0, std::ios::end);
        length_ = in_.tellg();
    }
    const std::string& Name() const override { return name_; }
    std::size_t Read(void* buffer, std::size_t count) override {
        in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        const auto got = static_cast<std::size_t>(in_.gcount());
        // A short read at the end of the file sets eof and fail; clearing them after taking gcount
        // lets later Seek and Read calls work again.
        in_.clear();
        return got;
    }
    void Seek(std::int64_t position) override { in_.seekg(position); }
    std::int64_t Length() override { return length_; }

  private:
    std::string name_;
    std::ifstream in_;
    std::int64_t length_ = 0;
};

// Length counts the bytes handed to Write rather than asking the stream, and it is the size Encode
// prints. Truncate raises EWriteError, so an encoder that needs it fails the run instead of
// measuring.
class FileSink : public varnel::CompressedSink {
  public:
    explicit FileSink(const std::string& name) : out_(name, std::ios::binary | std::ios::trunc) {}
    void Write(const void* data, std::size_t count) override {
        out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
        length_ += static_cast<std::int64_t>(count);
    }
    std::int64_t Length() override { return length_; }
    void Truncate(std::int64_t) override { throw varnel::EWriteError("not for measuring"); }
    void Flush() override { out_.flush(); }

  private:
    std::ofstream out_;
    std::int64_t length_ = 0;
};

// Opened at the end (ate), so tellg gives the size of the buffer; the whole file is read into
// memory before main takes the start time.
std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Uses the steady clock, so a change of the system clock during the run does not enter the result.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The wall time runs from `start`, which main takes before the encoder is built, so construction
// is counted. Processor time runs only from here. The first is printed with the sink's byte count
// on stdout; the processor time goes to stderr.
int Encode(std::unique_ptr<varnel::ImageEncoder> encoder, const std::vector<char>& image,
           FileSink& sink, std::chrono::steady_clock::time_point start) {
    const std::clock_t cpuStart = std::clock();
    // 4 << 20 is 4,194,304 bytes; the last piece is the remainder, e.g. a 10 MiB image goes in as
    // writes of 4, 4 and 2 MiB.
    constexpr std::size_t kChunk = 4 << 20;  // as the copy hands its chunks on
    for (std::size_t at = 0; at < image.size(); at += kChunk) {
        encoder->Write(image.data() + at, std::min(kChunk, image.size() - at));
    }
    encoder->Finish();
    std::printf("%.3f %lld\n", Seconds(start), static_cast<long long>(sink.Length()));
    std::fprintf(stderr, "processor time %.3f s\n",
                 static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The i-th argument as a number, or `otherwise` when there is no such argument. atoi gives 0
    // for text that is not a number.
    auto arg = [&](std::size_t i, int otherwise) {
        return i < args.size() ? std::atoi(args[i].c_str()) : otherwise;
    };
    if (args.size() >= 3 && (args[0] == "encode-zst" || args[0] == "encode-gz")) {
        const std::vector<char> image = ReadAll(args[1]);
        FileSink sink(args[2]);
        // Taken after SRC is read and OUT is opened, so the time covers building the encoder,
        // compressing and writing.
        const auto start = std::chrono::steady_clock::now();
        if (args[0] == "encode-gz") {
            return Encode(std::make_unique<varnel::GzipEncoder>(sink, arg(3, 6)), image, sink,
                          start);
        }
        // Defaults are level 3, a frame size of FRAME_MIB shifted by 20 (4 gives 4,194,304 bytes;
        // 8 gives 8,388,608) and a THREADS value of 0.
        const varnel::ZstdEncoderOptions options{arg(3, 3), std::size_t(arg(4, 4)) << 20,
                                                 unsigned(arg(5, 0))};
        return Encode(std::make_unique<varnel::ZstdEncoder>(sink, options), image, sink, start);
    }
    if (args.size() == 2 && args[0] == "decode") {
        FileSource source(args[1]);
        const auto start = std::chrono::steady_clock::now();
        // Choosing and opening the decoder for the file falls inside the measured time.
        const auto decoder = varnel::OpenImageDecoder(source);
        std::vector<char> buffer(4 << 20);
        // The bytes are read and dropped until Read returns 0; only the elapsed time is printed.
        while (decoder->Read(buffer.data(), buffer.size()) > 0) {
        }
        std::printf("%.3f\n", Seconds(start));
        return 0;
    }
    // Any other shape of arguments ends here with exit status 2, such as decode with a third
    // argument or an encoder given fewer than three arguments.
    std::cerr << "usage: compressed_speed encode-zst|encode-gz SRC OUT [LEVEL [FRAME_MIB "
                 "[THREADS]]] | decode FILE\n";
    return 2;
}
