/*
 * Decodes xz files through liblzma in two separate passes. First, a file-info decoder walks the
 * streams' indexes, seeking as liblzma asks, to learn the uncompressed size before the decoder is
 * built. Then a stream decoder that accepts concatenated streams turns input_ into image bytes
 * through DecodeSome. Restart replaces the liblzma stream with a fresh one, so decoding starts
 * over from whatever input follows.
 */
#include "engine/endpoints/compressed/xz_decoder.h"

#include <lzma.h>

#include <cstdint>

#include "engine/endpoints/compressed/decode_error.h"
#include "engine/endpoints/compressed/stream_decoder.h"

namespace varnel {

namespace {

// One liblzma stream, ended with its owner.
class LzmaStream {
  public:
    LzmaStream() = default;
    // lzma_end frees what the decoder allocated; copying is deleted so this runs once for each
    // stream.
    ~LzmaStream() { lzma_end(&stream_); }
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;
    lzma_stream* get() { return &stream_; }
    lzma_stream* operator->() { return &stream_; }

  private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

// LZMA_BUF_ERROR means liblzma could make no progress, which here means the input ran out, so it
// is reported as truncation.
const char* Reason(lzma_ret result) {
    switch (result) {
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            return "There is not enough memory to decode the xz data.";
        case LZMA_FORMAT_ERROR:
            return "The xz data has a damaged header.";
        case LZMA_OPTIONS_ERROR:
            return "The xz data uses options this program does not know.";
        case LZMA_BUF_ERROR:
            return kTruncatedReason;
        default:
            return "The xz data is damaged.";
    }
}

// The uncompressed size that the file's indexes give, read from its end.
std::int64_t IndexedSize(CompressedSource& source) {
    LzmaStream stream;
    lzma_index* index = nullptr;
    const std::int64_t length = source.Length();
    // UINT64_MAX sets no memory limit; the file length lets the decoder find the stream footers at
    // the end and ask for seeks back to the indexes.
    lzma_ret result = lzma_file_info_decoder(stream.get(), &index, UINT64_MAX,
                                             static_cast<std::uint64_t>(length));
    std::vector<std::uint8_t> buffer(1 << 16);
    std::int64_t position = 0;
    while (result == LZMA_OK || result == LZMA_SEEK_NEEDED) {
        // liblzma names the file offset it wants next in seek_pos; dropping the buffered input
        // forces a fresh read from there.
        if (result == LZMA_SEEK_NEEDED) {
            position = static_cast<std::int64_t>(stream->seek_pos);
            stream->avail_in = 0;
        }
        if (stream->avail_in == 0) {
            source.Seek(position);
            const std::size_t got = source.Read(buffer.data(), buffer.size());
            position += static_cast<std::int64_t>(got);
            stream->next_in = buffer.data();
            stream->avail_in = got;
        }
        // LZMA_FINISH is passed only once every byte up to the file's length has been handed over.
        result = lzma_code(stream.get(), position >= length ? LZMA_FINISH : LZMA_RUN);
    }
    if (result != LZMA_STREAM_END) {
        // Position minus the unconsumed input is the first byte liblzma had not yet taken, the
        // nearest place to name for the failure.
        ThrowDecodeError(source.Name(), position - static_cast<std::int64_t>(stream->avail_in),
                         Reason(result));
    }
    // The index covers all the streams it walked, so the size is that of the whole concatenated
    // image; the index is freed before returning.
    const std::uint64_t size = lzma_index_uncompressed_size(index);
    lzma_index_end(index, nullptr);
    return static_cast<std::int64_t>(size);
}

class XzDecoder : public StreamDecoder {
  public:
    explicit XzDecoder(CompressedSource& source)
        : StreamDecoder(source, ImageFormat::Xz, 0, source.Length(), IndexedSize(source)) {
        Restart();
    }

  protected:
    void Restart() override {
        stream_ = std::make_unique<LzmaStream>();
        // LZMA_CONCATENATED lets one decoder run through streams that follow one another, so a
        // multi-stream file decodes as one image.
        const lzma_ret result = lzma_stream_decoder(stream_->get(), UINT64_MAX, LZMA_CONCATENATED);
        if (result != LZMA_OK) {
            Fail(Reason(result));
        }
    }

    std::size_t DecodeSome(std::uint8_t* out, std::size_t count) override {
        for (;;) {
            // When Refill reports no more input, the action becomes LZMA_FINISH so liblzma treats
            // the data as complete rather than waiting for more.
            const bool more = input_.Refill();
            lzma_stream* stream = stream_->get();
            stream->next_in = input_.Data();
            stream->avail_in = input_.Available();
            stream->next_out = out;
            stream->avail_out = count;
            const lzma_ret result = lzma_code(stream, more ? LZMA_RUN : LZMA_FINISH);
            // Only what liblzma took is consumed; the rest stays in input_ for the next pass.
            input_.Consume(input_.Available() - stream->avail_in);
            const std::size_t produced = count - stream->avail_out;
            if (result != LZMA_OK && result != LZMA_STREAM_END) {
                Fail(Reason(result));
            }
            // The loop repeats while input is taken without output; zero is returned only at the
            // end of the last stream.
            if (produced > 0 || result == LZMA_STREAM_END) {
                return produced;
            }
        }
    }

  private:
    std::unique_ptr<LzmaStream> stream_;
};

}  // namespace

std::unique_ptr<ImageDecoder> OpenXzDecoder(CompressedSource& source) {
    return std::make_unique<XzDecoder>(source);
}

}  // namespace varnel
