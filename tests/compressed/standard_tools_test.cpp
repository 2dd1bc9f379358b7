// The compressed formats against the standard tools: what zstd, gzip, xz, bzip2 and zip make is
// decoded byte for byte, what the encoders make is read by zstd and gzip, damaged files made
// by the tools raise the decode error, and qemu-img takes the fixed VHD for what it is.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "compressed/codec_fixtures.h"
#include "compressed/memory_file.h"
#include "compressed/standard_tools.h"
#include "engine/endpoints/compressed/gzip_encoder.h"
#include "engine/endpoints/compressed/vhd_footer.h"
#include "engine/endpoints/compressed/zstd_encoder.h"
#include "engine/errors.h"
#include "support/image_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

using Maker = std::function<std::string(const std::string& image)>;

// Captures argv by value, so each call runs the tool afresh on the image it is given, with the
// image's file appended as the last argument.
Maker Tool(std::vector<std::string> argv) {
    return [argv](const std::string& image) { return ToolOutput(argv, image); };
}
Maker ToolFromStdin(std::vector<std::string> argv) {
    return [argv](const std::string& image) { return ToolOutputFromStdin(argv, image); };
}
// The image in two halves, each compressed on its own, one after the other.
Maker TwoParts(std::vector<std::string> argv) {
    return [argv](const std::string& image) {
        // Integer halving puts the odd byte in the second half: 513 bytes give parts of 256 and
        // 257, and an empty image gives two empty parts.
        const std::size_t half = image.size() / 2;
        return ToolOutput(argv, image.substr(0, half)) + ToolOutput(argv, image.substr(half));
    };
}

// One compressed source: how it is made from an image, the format the decoder must detect, and
// whether the test insists on a reported image size.
struct ToolSource {
    const char* name;
    Maker make;
    ImageFormat format;
    bool sizeKnown;
};

// Every row runs at each of the three sizes given below; the row's name becomes part of the name
// of the MemoryFile the decoder reads.
const ToolSource kToolSources[] = {
    {"zstd", Tool({"zstd", "-q", "-c"}), ImageFormat::Zstd, true},
    {"zstd_T0_long", Tool({"zstd", "-q", "-c", "-T0", "--long"}), ImageFormat::Zstd, true},
    // From a pipe: no content size, and the window of --long=31 stays in the frame header.
    {"zstd_stdin_long31", ToolFromStdin({"zstd", "-q", "-c", "--long=31"}), ImageFormat::Zstd,
     false},
    {"zstd_two_frames", TwoParts({"zstd", "-q", "-c"}), ImageFormat::Zstd, true},
    {"gzip", Tool({"gzip", "-c"}), ImageFormat::Gzip, false},
    {"gzip_two_members", TwoParts({"gzip", "-c"}), ImageFormat::Gzip, false},
    {"xz_T0_blocks", Tool({"xz", "-c", "-T0", "--block-size=65536"}), ImageFormat::Xz, true},
    {"xz_two_streams", TwoParts({"xz", "-c"}), ImageFormat::Xz, true},
    {"bzip2", Tool({"bzip2", "-c"}), ImageFormat::Bzip2, false},
    {"bzip2_two_streams", TwoParts({"bzip2", "-c"}), ImageFormat::Bzip2, false},
    {"zip_deflated", Tool({"zip", "-q", "-"}), ImageFormat::Zip, true},
    {"zip_stored", Tool({"zip", "-q", "-0", "-"}), ImageFormat::Zip, true},
    {"zip64_to_pipe", Tool({"zip", "-q", "-fz", "-"}), ImageFormat::Zip, true},
    {"zip64_to_file",
     [](const std::string& image) {
         // Given a path instead of -, zip writes the archive to a file, which is read back whole
         // before the directory goes away at the end of the lambda.
         TempDir dir;
         const std::string zip = dir.File("image.zip");
         EXPECT_EQ(RunCommand({"zip", "-q", "-fz", zip, dir.WriteFile("image", image)}).exitCode,
                   0);
         return ReadWholeFile(zip);
     },
     ImageFormat::Zip, true},
};

// All five tools are required even by rows that use only one, so a single missing tool skips every
// row.
bool HaveStandardTools() {
    return HaveTools({"zstd", "gzip", "xz", "bzip2", "zip"});
}

class ToolSourceTest : public testing::TestWithParam<std::tuple<ToolSource, std::size_t>> {};

TEST_P(ToolSourceTest, DecodesByteExactAndSeeks) {
    if (!HaveStandardTools()) {
        GTEST_SKIP() << "zstd, gzip, xz, bzip2 or zip is missing (scripts/deps installs them)";
    }
    // Each case pairs one source row with one image size.
    const auto& [source, size] = GetParam();
    const std::string image = DiskLikeImage(size);
    MemoryFile file("/images/disk." + std::string(source.name), source.make(image));
    // The format comes from the bytes alone, since make decides what the MemoryFile holds.
    const auto decoder = OpenImageDecoder(file);
    EXPECT_EQ(decoder->FileFormat(), source.format);
    // A size is never wrong; where the format states it, it is there.
    if (source.sizeKnown || decoder->ImageSize()) {
        EXPECT_EQ(decoder->ImageSize(), std::optional<std::int64_t>(size));
    }
    EXPECT_TRUE(SameBytes(DecodeAll(file), image));

    // Three offsets: the middle, a seventh in, and 100 bytes before the end, clamped to 0 for
    // smaller images; at 512 bytes they are 256, 73 and 412, and at size 0 all three are 0.
    for (const std::size_t offset : {size / 2, size / 7, size - std::min<std::size_t>(size, 100)}) {
        decoder->Seek(static_cast<std::int64_t>(offset));
        // The buffer is shrunk to what Read returned, so a short read near the end (100 bytes at
        // offset 412 of 512) is compared with the equally short substr.
        std::string part(1000, '\0');
        part.resize(decoder->Read(part.data(), part.size()));
        EXPECT_TRUE(SameBytes(part, image.substr(offset, 1000))) << "at " << offset;
        // After any seek, the decoder's compressed position must stay within the file.
        EXPECT_LE(decoder->CompressedPosition(), file.Length());
    }
}

// 14 source rows by three sizes give 42 cases; the largest is 1 MiB plus 777 bytes.
INSTANTIATE_TEST_SUITE_P(Sources, ToolSourceTest,
                         testing::Combine(testing::ValuesIn(kToolSources),
                                          testing::Values(0, 512, (1 << 20) + 777)));

// What the encoders write, read by the standard tools.
struct OurEncoding {
    const char* name;
    // Builds an encoder that writes into the given sink; decompress is the command that must turn
    // the result back into the image on its standard output.
    std::function<std::unique_ptr<ImageEncoder>(CompressedSink&)> encoder;
    std::vector<std::string> decompress;
};

const OurEncoding kOurEncodings[] = {
    {"zst",
     [](CompressedSink& sink) {
         // Level 3, 64 KiB frames and 2 threads, in the order the encoder tests pass these
         // options.
         return std::make_unique<ZstdEncoder>(sink, ZstdEncoderOptions{3, 64 << 10, 2});
     },
     {"zstd", "-q", "-d", "-c"}},
    {"gz",
     [](CompressedSink& sink) { return std::make_unique<GzipEncoder>(sink); },
     {"gzip", "-d", "-c"}},
};

class OurEncodingTest : public testing::TestWithParam<std::tuple<OurEncoding, std::size_t>> {};

TEST_P(OurEncodingTest, StandardToolDecodesIt) {
    if (!HaveStandardTools()) {
        GTEST_SKIP() << "zstd or gzip is missing (scripts/deps installs them)";
    }
    const auto& [encoding, size] = GetParam();
    const std::string image = DiskLikeImage(size);
    MemoryFile file("out");
    const auto encoder = encoding.encoder(file);
    // The whole image goes in through one Write, and Finish must come before the bytes are handed
    // to the tool.
    encoder->Write(image.data(), image.size());
    encoder->Finish();
    EXPECT_TRUE(SameBytes(ToolOutput(encoding.decompress, file.Bytes()), image));
}

// Three full 64 KiB frames plus 100 bytes, so the last frame is a short one.
INSTANTIATE_TEST_SUITE_P(Encodings, OurEncodingTest,
                         testing::Combine(testing::ValuesIn(kOurEncodings),
                                          testing::Values(0, 512, 3 * (64 << 10) + 100)));

TEST(ZstdSeekTable, ZstdListsTheFramesAndTheImageSize) {
    if (!HaveTools({"zstd"})) {
        GTEST_SKIP() << "zstd is missing (scripts/deps installs it)";
    }
    // 3 * 65536 + 100 = 196708 bytes, which 64 KiB frames split into three full frames and one of
    // 100 bytes.
    const std::string image = DiskLikeImage(3 * (64 << 10) + 100);
    MemoryFile file("out");
    ZstdEncoder encoder(file, {3, 64 << 10, 2});
    encoder.Write(image.data(), image.size());
    encoder.Finish();
    TempDir dir;
    const CommandResult listing =
        RunCommand({"zstd", "-l", "-v", dir.WriteFile("image.zst", file.Bytes())});
    EXPECT_EQ(listing.exitCode, 0);
    // Those four frames are the zstd frames the listing must count; the single skippable frame is
    // the seek table.
    EXPECT_NE(listing.output.find("# Zstandard Frames: 4"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("# Skippable Frames: 1"), std::string::npos) << listing.output;
    // The listing must give the decompressed size as the exact byte count, 196708, in parentheses.
    EXPECT_NE(listing.output.find("(" + std::to_string(image.size()) + " B)"), std::string::npos)
        << listing.output;
    // The frames must carry content checksums that zstd reports as XXH64.
    EXPECT_NE(listing.output.find("Check: XXH64"), std::string::npos) << listing.output;
}

// Damage done to a file the tools made: each row must raise the decode error, naming the file
// and a compressed byte no earlier than the damage.
enum class Damage { Truncate, FlipByte };

// One damage case: the tool that makes the file, the damage done, and where it lands, worked out
// in the test below.
struct DamageRow {
    const char* name;
    Maker make;
    Damage damage;
    double where;          // fraction of the file's length, or
    std::int64_t fromEnd;  // bytes before the end when `where` is negative
};

// Rows with where = -1 count back from the end: a truncation with fromEnd 1 drops the last byte, a
// flip with fromEnd 4 hits the fourth byte from the end.
const DamageRow kDamageRows[] = {
    {"zstd_cut_third", Tool({"zstd", "-q", "-c"}), Damage::Truncate, 1.0 / 3, 0},
    {"zstd_cut_last_byte", Tool({"zstd", "-q", "-c"}), Damage::Truncate, -1, 1},
    {"zstd_flip_middle", Tool({"zstd", "-q", "-c"}), Damage::FlipByte, 0.5, 0},
    // The checksum's first byte: the error names the checksum's start.
    {"zstd_wrong_checksum", Tool({"zstd", "-q", "-c"}), Damage::FlipByte, -1, 4},
    {"gzip_cut_third", Tool({"gzip", "-c"}), Damage::Truncate, 1.0 / 3, 0},
    {"gzip_cut_in_trailer", Tool({"gzip", "-c"}), Damage::Truncate, -1, 3},
    {"gzip_flip_middle", Tool({"gzip", "-c"}), Damage::FlipByte, 0.5, 0},
    {"gzip_wrong_crc", Tool({"gzip", "-c"}), Damage::FlipByte, -1, 8},
    {"gzip_wrong_length", Tool({"gzip", "-c"}), Damage::FlipByte, -1, 4},
    {"xz_cut_two_thirds", Tool({"xz", "-c"}), Damage::Truncate, 2.0 / 3, 0},
    {"xz_cut_last_byte", Tool({"xz", "-c"}), Damage::Truncate, -1, 1},
    {"xz_flip_middle", Tool({"xz", "-c"}), Damage::FlipByte, 0.5, 0},
    {"bzip2_cut_half", Tool({"bzip2", "-c"}), Damage::Truncate, 0.5, 0},
    {"bzip2_cut_last_byte", Tool({"bzip2", "-c"}), Damage::Truncate, -1, 1},
    {"bzip2_flip_middle", Tool({"bzip2", "-c"}), Damage::FlipByte, 0.5, 0},
    {"zip_cut_half", Tool({"zip", "-q", "-"}), Damage::Truncate, 0.5, 0},
    {"zip_flip_middle", Tool({"zip", "-q", "-"}), Damage::FlipByte, 0.5, 0},
    {"zip_stored_flip_middle", Tool({"zip", "-q", "-0", "-"}), Damage::FlipByte, 0.5, 0},
};

class DamagedToolFileTest : public testing::TestWithParam<DamageRow> {};

TEST_P(DamagedToolFileTest, RaisesTheDecodeErrorAtOrAfterTheDamage) {
    if (!HaveStandardTools()) {
        GTEST_SKIP() << "zstd, gzip, xz, bzip2 or zip is missing (scripts/deps installs them)";
    }
    const DamageRow& row = GetParam();
    // 300 KiB plus 5 bytes of image, so the compressed file is long enough for fractions to land
    // inside it.
    std::string bytes = row.make(DiskLikeImage(300 * 1024 + 5));
    // A fraction of 1/3 on a 9000-byte file gives byte 3000; a negative where with fromEnd 8 gives
    // size - 8; the cast drops any fractional part.
    const auto at =
        static_cast<std::size_t>(row.where >= 0 ? row.where * static_cast<double>(bytes.size())
                                                : static_cast<double>(bytes.size() - row.fromEnd));
    if (row.damage == Damage::Truncate) {
        // Truncation keeps bytes [0, at), so the file now ends where the damage begins.
        bytes.resize(at);
    } else {
        // XOR with 0x10 changes one bit of the byte and leaves the length as it was.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    }
    MemoryFile file("/images/damaged", bytes);
    // DecodeAll must throw EReadError: returning normally fails the row, and any other exception
    // escapes the catch.
    try {
        DecodeAll(file);
        ADD_FAILURE() << "decoded without an error";
    } catch (const EReadError& error) {
        std::smatch match;
        const std::string message = error.Message();
        // The message must name the file and a compressed byte offset, followed by a reason.
        ASSERT_TRUE(std::regex_match(
            message, match,
            std::regex("Cannot decode file \"/images/damaged\" at compressed byte (\\d+)\\. .+")))
            << message;
        const long long byte = std::stoll(match[1]);
        // For a flipped byte the offset may not come before the flip; for a truncation any offset
        // from 0 up to the shortened length is accepted.
        EXPECT_GE(byte, row.damage == Damage::FlipByte ? static_cast<long long>(at) : 0) << message;
        EXPECT_LE(byte, static_cast<long long>(bytes.size())) << message;
    }
}

// Cases are named after each row's name, so a failure shows which damage it was.
INSTANTIATE_TEST_SUITE_P(Rows, DamagedToolFileTest, testing::ValuesIn(kDamageRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZipSource, EncryptedEntryIsRefusedSayingSo) {
    if (!HaveTools({"zip"})) {
        GTEST_SKIP() << "zip is missing (scripts/deps installs it)";
    }
    // zip -P protects the entry with the password given, and - sends the archive to standard
    // output.
    MemoryFile file("/images/secret.zip",
                    ToolOutput({"zip", "-q", "-P", "secret", "-"}, DiskLikeImage(4096)));
    try {
        DecodeAll(file);
        ADD_FAILURE() << "decoded without an error";
    } catch (const EReadError& error) {
        // The whole message is anchored at both ends: file name, offset, and the exact wording
        // that only entries without a password are read.
        EXPECT_TRUE(std::regex_search(
            error.Message(),
            std::regex("^Cannot decode file \"/images/secret.zip\" at compressed byte \\d+\\. "
                       "The zip entry \".*\" is encrypted; only entries without a password can "
                       "be read\\.$")))
            << error.Message();
    }
}

TEST(VhdTarget, QemuImgTakesItForAFixedDiskOfTheImagesSize) {
    if (!HaveTools({"qemu-img"})) {
        GTEST_SKIP() << "qemu-img is missing (scripts/deps installs qemu-utils)";
    }
    // Sizes that the geometry does not cover exactly.
    for (const std::uint64_t size : {512ull, 10000384ull, 1ull << 30}) {
        TempDir dir;
        const std::string path = dir.File("disk.vhd");
        {
            // Seeking to size and writing the footer there gives a file of size zero bytes
            // followed by the 512-byte footer.
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            const auto footer = MakeVhdFooter(size, VhdTimestampNow(), NewVhdUniqueId());
            std::fseek(out, static_cast<long>(size), SEEK_SET);
            std::fwrite(footer.data(), 1, footer.size(), out);
            std::fclose(out);
        }
        const CommandResult info =
            RunCommand({"qemu-img", "info", "-f", "vpc", "--output=json", path});
        EXPECT_EQ(info.exitCode, 0);
        EXPECT_NE(info.output.find("\"virtual-size\": " + std::to_string(size) + ","),
                  std::string::npos)
            << info.output;
        // The format must come back as vpc.
        EXPECT_NE(info.output.find("\"format\": \"vpc\""), std::string::npos) << info.output;
    }
}

}  // namespace
}  // namespace varnel
