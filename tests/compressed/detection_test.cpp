// Which format a file's content names, and the fixed VHD read back as its image.
#include <gtest/gtest.h>

#include "compressed/codec_fixtures.h"
#include "compressed/memory_file.h"
#include "engine/endpoints/compressed/byte_order.h"
#include "engine/endpoints/compressed/image_format.h"
#include "engine/endpoints/compressed/vhd_footer.h"
#include "engine/errors.h"
#include "support/image_files.h"

namespace varnel {
namespace {

// Appends the footer MakeVhdFooter builds for the image's size, leaving the image bytes in front
// unchanged.
std::string WithVhdFooter(std::string image) {
    const auto footer = MakeVhdFooter(image.size(), 1, {});
    image.append(reinterpret_cast<const char*>(footer.data()), footer.size());
    return image;
}

struct DetectionRow {
    const char* name;
    std::string bytes;
    ImageFormat format;
};

// Each format row has near misses expected as Raw: one changed byte in gzip_other_method and
// bzip2_bad_level, and inputs too short for any signature, such as empty and one_byte, the zstd
// row's first byte alone.
const DetectionRow kDetectionRows[] = {
    {"empty", "", ImageFormat::Raw},
    {"one_byte", std::string(1, '\x28'), ImageFormat::Raw},
    {"zstd_frame", std::string("\x28\xB5\x2F\xFD\x20\x00\x01\x00\x00", 9), ImageFormat::Zstd},
    {"zstd_skippable_first", std::string("\x5E\x2A\x4D\x18\x00\x00\x00\x00", 8), ImageFormat::Zstd},
    {"gzip", std::string("\x1F\x8B\x08\x00", 4), ImageFormat::Gzip},
    {"gzip_other_method", std::string("\x1F\x8B\x07\x00", 4), ImageFormat::Raw},
    {"xz",
     std::string("\xFD"
                 "7zXZ\0\0\0",
                 8),
     ImageFormat::Xz},
    {"bzip2", "BZh91AY&SY", ImageFormat::Bzip2},
    {"bzip2_bad_level", "BZh01AY&SY", ImageFormat::Raw},
    {"zip", std::string("PK\x03\x04\x14\x00", 6), ImageFormat::Zip},
    {"zip_empty", std::string("PK\x05\x06", 4) + std::string(18, '\0'), ImageFormat::Zip},
    {"mbr", std::string(510, '\0') + "\x55\xAA", ImageFormat::Raw},
    {"fixed_vhd", WithVhdFooter(std::string(1024, 'x')), ImageFormat::Vhd},
    {"footer_only_vhd", WithVhdFooter(""), ImageFormat::Vhd},
};

class DetectionTest : public testing::TestWithParam<DetectionRow> {};

// Every row uses the same name f, so only the content can decide the format.
TEST_P(DetectionTest, NamesTheFormat) {
    MemoryFile file("f", GetParam().bytes);
    EXPECT_EQ(DetectImageFormat(file), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Rows, DetectionTest, testing::ValuesIn(kDetectionRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Detection, VhdFooterWithAWrongChecksumLeavesTheFileRaw) {
    std::string bytes = WithVhdFooter(std::string(1024, 'x'));
    // The bit is flipped after the checksum was computed, so the footer no longer checks out and
    // detection treats the file as raw instead of raising an error.
    bytes[bytes.size() - 512 + 48] ^= 1;  // the current size
    MemoryFile file("f", bytes);
    EXPECT_EQ(DetectImageFormat(file), ImageFormat::Raw);
}

TEST(Detection, DynamicVhdIsRefused) {
    auto footer = MakeVhdFooter(1 << 20, 1, {});
    footer[63] = 3;  // disk type: dynamic
    // The checksum is stored again after the type change, so the footer is valid and only its disk
    // type leads to the refusal.
    StoreBig(footer.data() + 64, VhdChecksum(footer.data()));
    std::string bytes(reinterpret_cast<const char*>(footer.data()), footer.size());
    // The footer is placed at both the start and the end around 1024 zero bytes; the error names
    // compressed byte 0.
    MemoryFile file("/images/dynamic.vhd", bytes + std::string(1024, '\0') + bytes);
    EXPECT_THROW(
        {
            try {
                DetectImageFormat(file);
            } catch (const EReadError& error) {
                EXPECT_EQ(error.Message(),
                          "Cannot decode file \"/images/dynamic.vhd\" at compressed byte 0. The "
                          "file is a dynamic or differencing virtual hard disk; only fixed ones "
                          "can be read as an image.");
                // Rethrown so EXPECT_THROW still sees the EReadError after the message was
                // checked.
                throw;
            }
        },
        EReadError);
}

TEST(VhdSource, ReadsTheImageWithoutTheFooter) {
    const std::string image = DiskLikeImage(64 * 512);
    MemoryFile file("disk.vhd", WithVhdFooter(image));
    const auto decoder = OpenImageDecoder(file);
    EXPECT_EQ(decoder->FileFormat(), ImageFormat::Vhd);
    // The reported size is the 32768 image bytes, without the footer's bytes.
    EXPECT_EQ(decoder->ImageSize(), std::optional<std::int64_t>(image.size()));
    EXPECT_TRUE(SameBytes(DecodeAll(file), image));
    // A seek followed by a read checks random access, not only the whole-file read above.
    decoder->Seek(4096);
    std::string part(600, '\0');
    ASSERT_EQ(decoder->Read(part.data(), part.size()), part.size());
    EXPECT_TRUE(SameBytes(part, image.substr(4096, 600)));
}

TEST(VhdSource, ShorterThanItsFooterSaysIsAnError) {
    std::string bytes = WithVhdFooter(std::string(4096, 'x'));
    // Removing the first 512 bytes leaves 3584 image bytes before a footer that still states 4096.
    bytes.erase(0, 512);
    MemoryFile file("disk.vhd", bytes);
    EXPECT_THROW(OpenImageDecoder(file), EReadError);
}

}  // namespace
}  // namespace varnel
