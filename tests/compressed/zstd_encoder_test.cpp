// The seekable .zst and the .gz the encoders write, read back by the decoders; what the encoder
// claims as written; the resume of an interrupted .zst.
#include <gtest/gtest.h>

#include <functional>

#include "compressed/codec_fixtures.h"
#include "compressed/memory_file.h"
#include "engine/endpoints/compressed/gzip_encoder.h"
#include "engine/endpoints/compressed/zstd_encoder.h"
#include "engine/endpoints/compressed/zstd_resume.h"
#include "engine/errors.h"
#include "support/image_files.h"

namespace varnel {
namespace {

constexpr std::size_t kFrame = 64 << 10;

std::string EncodeZstd(const std::string& image, const ZstdEncoderOptions& options,
                       std::size_t pieceSize = 10000) {
    MemoryFile file("out.zst");
    ZstdEncoder encoder(file, options);
    for (std::size_t at = 0; at < image.size(); at += pieceSize) {
        encoder.Write(image.data() + at, std::min(pieceSize, image.size() - at));
    }
    encoder.Finish();
    EXPECT_EQ(encoder.CompleteImageBytes(), static_cast<std::int64_t>(image.size()));
    return file.Bytes();
}

struct ZstdRow {
    std::size_t size;
    unsigned threads;
    int level;
};

class ZstdRoundTripTest : public testing::TestWithParam<ZstdRow> {};

TEST_P(ZstdRoundTripTest, SeekTableGivesTheSizeAndSeeksJumpToTheFrame) {
    const ZstdRow& row = GetParam();
    const std::string image = DiskLikeImage(row.size);
    MemoryFile file("/images/out.zst", EncodeZstd(image, {row.level, kFrame, row.threads}));
    EXPECT_EQ(ReadZstdSeekTable(file)->size(), (row.size + kFrame - 1) / kFrame);
    const auto decoder = OpenImageDecoder(file);
    EXPECT_EQ(decoder->FileFormat(), ImageFormat::Zstd);
    EXPECT_EQ(decoder->ImageSize(), std::optional<std::int64_t>(row.size));
    EXPECT_TRUE(SameBytes(DecodeAll(file), image));

    // Backwards and forwards; a jump decodes from the frame's start, not the file's.
    for (const std::size_t offset : {row.size * 3 / 4, row.size / 4, row.size, std::size_t{0}}) {
        decoder->Seek(static_cast<std::int64_t>(offset));
        std::string part(700, '\0');
        part.resize(decoder->Read(part.data(), part.size()));
        EXPECT_TRUE(SameBytes(part, image.substr(offset, 700))) << "at " << offset;
        if (offset >= kFrame) {
            EXPECT_GT(decoder->CompressedPosition(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ZstdRoundTripTest,
                         testing::Values(ZstdRow{0, 2, 3}, ZstdRow{512, 2, 3},
                                         ZstdRow{kFrame, 1, 3}, ZstdRow{5 * kFrame + 4321, 3, 3},
                                         ZstdRow{5 * kFrame + 4321, 1, 19},
                                         ZstdRow{5 * kFrame + 4321, 2, -5}));

TEST(GzipEncoder, RoundTripsThroughTheDecoder) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{512}, std::size_t{300001}}) {
        const std::string image = DiskLikeImage(size);
        MemoryFile file("out.gz");
        GzipEncoder encoder(file, 1);
        encoder.Write(image.data(), image.size());
        EXPECT_EQ(encoder.CompleteImageBytes(), 0);
        encoder.Finish();
        EXPECT_EQ(encoder.CompleteImageBytes(), static_cast<std::int64_t>(size));
        const auto decoder = OpenImageDecoder(file);
        EXPECT_EQ(decoder->ImageSize(), std::nullopt);
        EXPECT_TRUE(SameBytes(DecodeAll(file), image)) << size;
    }
}

// While writing, the encoder never claims image bytes whose frame the file does not hold
// whole: a resume from a copy of the file at that moment finds at least as much.
TEST(ZstdEncoder, ClaimsOnlyFramesTheFileHoldsWhole) {
    const std::string image = DiskLikeImage(12 * kFrame + 99);
    MemoryFile file("out.zst");
    ZstdEncoder encoder(file, {3, kFrame, 2});
    std::int64_t claimed = 0;
    for (std::size_t at = 0; at < image.size(); at += 7000) {
        encoder.Write(image.data() + at, std::min<std::size_t>(7000, image.size() - at));
        ASSERT_GE(encoder.CompleteImageBytes(), claimed);
        claimed = encoder.CompleteImageBytes();
        MemoryFile snapshot("copy.zst", file.Bytes());
        MemoryFile sink("copy.zst", file.Bytes());
        EXPECT_EQ(PrepareZstdResume(snapshot, sink).imageOffset, claimed);
    }
    EXPECT_GT(claimed, 0);
}

// An interrupted .zst, and how it is left before the resume.
enum class Interruption {
    AtFrameEnd,        // frames only
    TornFrame,         // half a frame after the last whole one
    DamagedLastFrame,  // the last whole frame's checksum is wrong
    FinishedBefore,    // seek table and all: the resume takes the table off
    MapClaimsLess,     // the map recorded fewer bytes than the file holds
    NothingWritten,    // an empty file
};

struct ResumeRow {
    const char* name;
    Interruption interruption;
    // Where the copy goes on, from what the encoder had claimed when it was interrupted.
    std::function<std::int64_t(std::int64_t claimed)> expectedOffset;
};

constexpr std::int64_t kImageSize = 9 * kFrame + 1234;

class ZstdResumeTest : public testing::TestWithParam<ResumeRow> {};

TEST_P(ZstdResumeTest, FinishedFileIsOneSeekableImage) {
    const ResumeRow& row = GetParam();
    const std::string image = DiskLikeImage(kImageSize);
    // Six whole frames, as a copy stopped before the seek table leaves them.
    const std::int64_t claimed = 6 * kFrame;
    std::string bytes = EncodeZstd(image, {3, kFrame, 2});
    if (row.interruption != Interruption::FinishedBefore) {
        MemoryFile finished("finished.zst", bytes);
        bytes.resize(ReadZstdSeekTable(finished)->at(6).compressedOffset);
    }
    if (row.interruption == Interruption::NothingWritten) {
        bytes.clear();
    }
    if (row.interruption == Interruption::TornFrame) {
        bytes += bytes.substr(0, bytes.size() / 7);  // a frame's start, cut short
    }
    if (row.interruption == Interruption::DamagedLastFrame) {
        bytes.back() = static_cast<char>(bytes.back() ^ 1);  // its content checksum
    }
    const std::int64_t limit =
        row.interruption == Interruption::MapClaimsLess ? claimed - kFrame + 7 : INT64_MAX;

    MemoryFile resumed("/images/out.zst", bytes);
    MemoryFile reader("/images/out.zst", bytes);
    const ZstdResumePoint point = PrepareZstdResume(reader, resumed, limit);
    EXPECT_EQ(point.imageOffset, row.expectedOffset(claimed));
    EXPECT_EQ(point.compressedEnd, resumed.Length());
    ZstdEncoder encoder(resumed, {3, kFrame, 2}, point.frames);
    encoder.Write(image.data() + point.imageOffset, image.size() - point.imageOffset);
    encoder.Finish();

    const auto decoder = OpenImageDecoder(resumed);
    EXPECT_EQ(decoder->ImageSize(), std::optional<std::int64_t>(image.size()));
    EXPECT_TRUE(SameBytes(DecodeAll(resumed), image));
    EXPECT_EQ(ReadZstdSeekTable(resumed)->size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZstdResumeTest,
    testing::Values(
        ResumeRow{"at_frame_end", Interruption::AtFrameEnd, [](auto claimed) { return claimed; }},
        ResumeRow{"torn_frame", Interruption::TornFrame, [](auto claimed) { return claimed; }},
        ResumeRow{"damaged_last_frame", Interruption::DamagedLastFrame,
                  [](auto claimed) { return claimed - kFrame; }},
        ResumeRow{"finished_before", Interruption::FinishedBefore, [](auto) { return kImageSize; }},
        ResumeRow{"map_claims_less", Interruption::MapClaimsLess,
                  [](auto claimed) { return claimed - kFrame; }},
        ResumeRow{"nothing_written", Interruption::NothingWritten,
                  [](auto) { return std::int64_t{0}; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel
