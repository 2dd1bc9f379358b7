// Damaged and unusable files: each raises the decode error with the file's name and the
// compressed byte where decoding stopped; none crashes or hangs.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "compressed/codec_fixtures.h"
#include "compressed/memory_file.h"
#include "engine/endpoints/compressed/gzip_encoder.h"
#include "engine/endpoints/compressed/zstd_encoder.h"
#include "engine/errors.h"

namespace varnel {
namespace {

// Encodes the image entirely in memory, as zstd with 64 KiB frames or as gzip, and returns the
// encoded file's bytes.
std::string Encoded(bool zstd, const std::string& image) {
    MemoryFile file("out");
    std::unique_ptr<ImageEncoder> encoder;
    if (zstd) {
        encoder = std::make_unique<ZstdEncoder>(file, ZstdEncoderOptions{3, 64 << 10, 2});
    } else {
        encoder = std::make_unique<GzipEncoder>(file);
    }
    encoder->Write(image.data(), image.size());
    encoder->Finish();
    return file.Bytes();
}

// The compressed byte the error names, or -1 when the file decoded.
std::int64_t DecodeErrorByte(const std::string& bytes, std::string* reason = nullptr) {
    // The fixed name is the one the regex below expects inside the message.
    MemoryFile file("/images/damaged", bytes);
    try {
        DecodeAll(file);
    } catch (const EReadError& error) {
        std::smatch match;
        const std::string& message = error.Message();
        // regex_match needs the whole message to match, so extra or missing text fails the test
        // instead of being accepted.
        if (!std::regex_match(
                message, match,
                std::regex("Cannot decode file \"/images/damaged\" at compressed byte (\\d+)\\. "
                           "(.+)"))) {
            ADD_FAILURE() << message;
            return -1;
        }
        if (reason) {
            *reason = match[2];
        }
        return std::stoll(match[1]);
    }
    // Reached only when DecodeAll finished without throwing.
    return -1;
}

struct DamageRow {
    const char* name;
    bool zstd;
    std::function<void(std::string&)> damage;
    std::int64_t firstByte;  // the error's byte is at least this; -1: the damage's own place
};

// Cuts, flipped bits and appended bytes applied to an encoded image; rows with firstByte 0 only
// require the error to name some byte up to the damaged file's length.
const DamageRow kRows[] = {
    {"zst_cut_in_first_frame", true, [](std::string& b) { b.resize(100); }, 0},
    {"zst_cut_in_seek_table", true, [](std::string& b) { b.resize(b.size() - 5); }, 0},
    {"zst_cut_before_seek_table", true, [](std::string& b) { b.resize(b.size() - 5 * 8 - 17 - 1); },
     0},
    {"zst_flipped_byte_in_frame", true, [](std::string& b) { b[b.size() / 3] ^= 0x40; }, -1},
    {"zst_frame_checksum", true,
     [](std::string& b) { b[b.size() - 5 * 8 - 17 - 4] ^= 0x01; },  // its first byte
     -1},
    {"gz_cut_header", false, [](std::string& b) { b.resize(5); }, 0},
    {"gz_cut_middle", false, [](std::string& b) { b.resize(b.size() / 2); }, 0},
    {"gz_flipped_byte", false, [](std::string& b) { b[b.size() / 2] ^= 0x40; }, -1},
    {"gz_crc", false, [](std::string& b) { b[b.size() - 8] ^= 0x01; }, -1},
    {"gz_trailing_garbage", false, [](std::string& b) { b += "garbage"; }, -1},
};

class DamagedOwnFileTest : public testing::TestWithParam<DamageRow> {};

TEST_P(DamagedOwnFileTest, RaisesTheDecodeError) {
    const DamageRow& row = GetParam();
    // 5 * 65536 - 1000 = 326680 bytes: four full 64 KiB frames and a short fifth one for zstd.
    const std::string original = Encoded(row.zstd, DiskLikeImage(5 * (64 << 10) - 1000));
    std::string bytes = original;
    row.damage(bytes);
    std::int64_t first = row.firstByte;
    // For a flip the first difference is the flipped byte; for appended garbage mismatch stops at
    // the end of the original, so first becomes the original's length.
    if (first < 0) {  // where the bytes first differ
        first = static_cast<std::int64_t>(
            std::mismatch(bytes.begin(), bytes.end(), original.begin(), original.end()).first -
            bytes.begin());
    }
    const std::int64_t byte = DecodeErrorByte(bytes);
    // The error may name a byte at or after the damage, but none beyond the end of the damaged
    // file.
    EXPECT_GE(byte, first);
    EXPECT_LE(byte, static_cast<std::int64_t>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedOwnFileTest, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZipSource, ArchiveWithoutEntriesIsRefusedSayingSo) {
    std::string reason;
    // The input is 4 + 18 = 22 bytes, and the error names byte 22, its very end.
    EXPECT_EQ(DecodeErrorByte(std::string("PK\x05\x06", 4) + std::string(18, '\0'), &reason), 22);
    EXPECT_EQ(reason, "The zip file holds no entries.");
}

}  // namespace
}  // namespace varnel
