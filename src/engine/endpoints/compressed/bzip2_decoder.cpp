/*
 * Decodes a bzip2 file with libbz2, drawing compressed bytes from the input_ window it inherits
 * from StreamDecoder. Each stream gets a fresh Bz2Stream. When one stream ends, a following stream
 * in the same file continues the same image, and the end of the file after a complete stream ends
 * the image.
 */
#include "engine/endpoints/compressed/bzip2_decoder.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "engine/endpoints/compressed/stream_decoder.h"

namespace varnel {

namespace {

// One bzip2 decompression stream, ended with its owner.
class Bz2Stream {
  public:
    Bz2Stream() {
        // Any failure to initialise is reported as a lack of memory.
        if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) {
            throw std::bad_alloc();
        }
    }
    ~Bz2Stream() { BZ2_bzDecompressEnd(&stream_); }
    Bz2Stream(const Bz2Stream&) = delete;
    Bz2Stream& operator=(const Bz2Stream&) = delete;
    bz_stream* get() { return &stream_; }

  private:
    bz_stream stream_{};
};

class Bzip2Decoder : public StreamDecoder {
  public:
    // The compressed range is the whole file, from 0 to its length, and the image's size is
    // unknown.
    explicit Bzip2Decoder(CompressedSource& source)
        : StreamDecoder(source, ImageFormat::Bzip2, 0, source.Length(), std::nullopt) {
        Restart();
    }

  protected:
    void Restart() override {
        stream_ = std::make_unique<Bz2Stream>();
        streamEnded_ = false;
    }

    std::size_t DecodeSome(std::uint8_t* out, std::size_t count) override {
        for (;;) {
            // After a stream's end, an empty input ends the image; otherwise the next byte must
            // open another bzip2 stream.
            if (streamEnded_) {
                if (!input_.Refill()) {
                    return 0;
                }
                if (input_.Data()[0] != 'B') {
                    Fail("The file goes on with data that is no bzip2 stream.");
                }
                Restart();
            }
            RefillOrFail();
            bz_stream* stream = stream_->get();
            // avail_in is unsigned, so one call takes at most UINT_MAX bytes; only what bzip2 took
            // is consumed.
            const auto inCount =
                static_cast<unsigned>(std::min<std::size_t>(input_.Available(), UINT_MAX));
            stream->next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input_.Data()));
            stream->avail_in = inCount;
            stream->next_out = reinterpret_cast<char*>(out);
            stream->avail_out = static_cast<unsigned>(std::min<std::size_t>(count, UINT_MAX));
            const int result = BZ2_bzDecompress(stream);
            input_.Consume(inCount - stream->avail_in);
            const std::size_t produced = reinterpret_cast<std::uint8_t*>(stream->next_out) - out;
            if (result == BZ_STREAM_END) {
                streamEnded_ = true;
            } else if (result != BZ_OK) {
                Fail(result == BZ_MEM_ERROR ? "There is not enough memory to decode the bzip2 data."
                                            : "The bzip2 data is damaged.");
            }
            // A call that produced nothing loops for more instead of returning 0, which would mean
            // the image's end.
            if (produced > 0) {
                return produced;
            }
        }
    }

  private:
    std::unique_ptr<Bz2Stream> stream_;
    bool streamEnded_ = false;
};

}  // namespace

std::unique_ptr<ImageDecoder> OpenBzip2Decoder(CompressedSource& source) {
    return std::make_unique<Bzip2Decoder>(source);
}

}  // namespace varnel
