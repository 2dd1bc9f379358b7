/*
 * Decodes deflate data through zlib for two formats. Gzip files may hold several members, which
 * are read as one image. Zip entries, deflated or stored, are checked against the entry's CRC-32.
 * Both decoders draw compressed bytes from the input_ window of StreamDecoder, and the factories
 * at the end pick the decoder and window bits for each case.
 */
#include "engine/endpoints/compressed/inflate_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "engine/endpoints/compressed/stream_decoder.h"
#include "engine/format.h"

namespace varnel {

namespace {

// zlib reads 15 plus 16 as a gzip wrapper around a 32 KiB window, and -15 as raw deflate with no
// wrapper, as inside a zip entry.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kRawDeflateWindowBits = -15;

// One zlib inflate stream, ended with the decoder.
class InflateStream {
  public:
    explicit InflateStream(int windowBits) {
        // Any failure to initialise is reported as a lack of memory.
        if (inflateInit2(&stream_, windowBits) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

  private:
    z_stream stream_{};
};

class InflateDecoder : public StreamDecoder {
  public:
    // A gzip file (multiMember) or a zip entry (its CRC-32 checked at the end).
    InflateDecoder(CompressedSource& source, ImageFormat format, std::int64_t begin,
                   std::int64_t end, std::optional<std::int64_t> size, int windowBits,
                   std::optional<std::uint32_t> entryCrc)
        : StreamDecoder(source, format, begin, end, size),
          stream_(windowBits),
          entryCrc_(entryCrc) {}

  protected:
    // crc32 with no data gives the CRC's starting value, so the running sum starts over with the
    // stream.
    void Restart() override {
        inflateReset(stream_.get());
        streamEnded_ = false;
        crc_ = crc32(0, nullptr, 0);
    }

    std::size_t DecodeSome(std::uint8_t* out, std::size_t count) override {
        for (;;) {
            if (streamEnded_ && !StartNextMember()) {
                return 0;
            }
            RefillOrFail();
            // avail_in is a uInt, so one call takes at most UINT_MAX bytes; what inflate leaves
            // stays in the window.
            const auto inCount =
                static_cast<uInt>(std::min<std::size_t>(input_.Available(), UINT_MAX));
            stream_->next_in = const_cast<Bytef*>(input_.Data());
            stream_->avail_in = inCount;
            stream_->next_out = out;
            stream_->avail_out = static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX));
            const int result = inflate(stream_.get(), Z_NO_FLUSH);
            input_.Consume(inCount - stream_->avail_in);
            const std::size_t produced = stream_->next_out - out;
            // The CRC is taken over the output for every format, but only a zip entry compares it,
            // at its stream's end.
            crc_ = crc32(crc_, out, static_cast<uInt>(produced));
            if (result == Z_STREAM_END) {
                streamEnded_ = true;
                CheckEntryCrc();
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                Fail(Format("The deflate data is damaged: %s.",
                            stream_->msg ? stream_->msg : "unknown error"));
            }
            // Zero output, as when a call only took header bytes, loops on, since returning 0
            // would end the image.
            if (produced > 0) {
                return produced;
            }
        }
    }

  private:
    // After a member's end: true when another gzip member follows; the end of the file ends
    // the image, anything else is an error.
    bool StartNextMember() {
        // A zip entry holds one deflate stream, so its end is the image's end; for gzip, running
        // out of input after a member also ends the image.
        if (entryCrc_ || !input_.Refill()) {
            return false;
        }
        if (input_.Data()[0] != 0x1F) {
            Fail("The file goes on with data that is no gzip member.");
        }
        // Only the inflate state is reset; crc_ runs on, but it matters only for zip entries,
        // which never reach here.
        inflateReset(stream_.get());
        streamEnded_ = false;
        return true;
    }

    void CheckEntryCrc() {
        if (entryCrc_ && crc_ != *entryCrc_) {
            Fail("The zip entry's CRC-32 does not match its data.");
        }
    }

    InflateStream stream_;
    std::optional<std::uint32_t> entryCrc_;
    bool streamEnded_ = false;
    uLong crc_ = crc32(0, nullptr, 0);
};

// A zip entry stored without compression: copied, its CRC-32 checked at the end.
class StoredDecoder : public StreamDecoder {
  public:
    StoredDecoder(CompressedSource& source, const ZipEntryData& entry)
        : StreamDecoder(source, ImageFormat::Zip, entry.begin, entry.end, entry.size),
          expectedCrc_(entry.crc) {}

  protected:
    void Restart() override { crc_ = crc32(0, nullptr, 0); }

    std::size_t DecodeSome(std::uint8_t* out, std::size_t count) override {
        // The CRC is checked once no more input comes, before 0 reports the image's end.
        if (!input_.Refill()) {
            if (crc_ != expectedCrc_) {
                Fail("The zip entry's CRC-32 does not match its data.");
            }
            return 0;
        }
        // Copies what the window holds, up to count, so one call can return fewer bytes than asked
        // before the image's end.
        const std::size_t n = std::min(count, input_.Available());
        std::copy_n(input_.Data(), n, out);
        input_.Consume(n);
        crc_ = crc32(crc_, out, static_cast<uInt>(n));
        return n;
    }

  private:
    std::uint32_t expectedCrc_;
    uLong crc_ = crc32(0, nullptr, 0);
};

}  // namespace

std::unique_ptr<ImageDecoder> OpenGzipDecoder(CompressedSource& source) {
    return std::make_unique<InflateDecoder>(source, ImageFormat::Gzip, 0, source.Length(),
                                            std::nullopt, kGzipWindowBits, std::nullopt);
}

std::unique_ptr<ImageDecoder> OpenZipEntryDecoder(CompressedSource& source,
                                                  const ZipEntryData& entry) {
    // A stored entry is copied; any other entry is read as raw deflate and checked against the
    // entry's CRC.
    if (entry.stored) {
        return std::make_unique<StoredDecoder>(source, entry);
    }
    return std::make_unique<InflateDecoder>(source, ImageFormat::Zip, entry.begin, entry.end,
                                            entry.size, kRawDeflateWindowBits, entry.crc);
}

}  // namespace varnel
