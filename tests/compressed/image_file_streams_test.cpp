// Image files as endpoints: what a source file is by its content and a target file by its name,
// and the streams the copy reads and writes them through (decoded, encoded, a virtual disk).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compressed/codec_fixtures.h"
#include "compressed/memory_file.h"
#include "engine/endpoints/compressed/gzip_encoder.h"
#include "engine/endpoints/compressed/vhd_footer.h"
#include "engine/endpoints/compressed/zstd_encoder.h"
#include "engine/endpoints/decoded_image_stream.h"
#include "engine/endpoints/encoded_image_stream.h"
#include "engine/endpoints/endpoint.h"
#include "engine/endpoints/image_file_format.h"
#include "engine/endpoints/vhd_image_stream.h"
#include "engine/errors.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

constexpr std::size_t kFrame = 64 << 10;

// Encodes the image as zstd in memory with frames of `frame` bytes and returns the encoded file.
std::string Zstd(const std::string& image, std::size_t frame = kFrame) {
    MemoryFile file("image.zst");
    ZstdEncoder encoder(file, ZstdEncoderOptions{3, frame, 2});
    encoder.Write(image.data(), image.size());
    encoder.Finish();
    return file.Bytes();
}

std::string Gzip(const std::string& image) {
    MemoryFile file("image.gz");
    GzipEncoder encoder(file);
    encoder.Write(image.data(), image.size());
    encoder.Finish();
    return file.Bytes();
}

// Appends the footer for the image's size, so the file ends in a VHD footer after the unchanged
// image.
std::string Vhd(const std::string& image) {
    const VhdFooterBytes footer = MakeVhdFooter(image.size(), 0, {});
    return image + std::string(footer.begin(), footer.end());
}

struct SourceCase {
    const char* name;
    std::function<std::string(const std::string& image)> make;
    EndpointKind kind;
    ImageFormat format;
    bool sizeKnown;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

// 5 * 65536 + 3 * 512 = 329216 bytes: five whole 64 KiB frames and a partial sixth.
const std::string kImage = DiskLikeImage(5 * kFrame + 3 * 512);

// The zstd row's file is still named source.img, so the format comes from the content; gzip leaves
// the size unknown, and a two-byte file is too short to be taken for anything but raw.
const SourceCase kSources[] = {
    {"raw", [](const std::string& i) { return i; }, EndpointKind::ImageFile, ImageFormat::Raw,
     true},
    {"zstd_named_img", [](const std::string& i) { return Zstd(i); },
     EndpointKind::CompressedImageFile, ImageFormat::Zstd, true},
    {"gzip", Gzip, EndpointKind::CompressedImageFile, ImageFormat::Gzip, false},
    {"vhd", Vhd, EndpointKind::ImageFile, ImageFormat::Vhd, true},
    {"too_short_for_any_signature", [](const std::string&) { return std::string("\x1F\x8B"); },
     EndpointKind::ImageFile, ImageFormat::Raw, true},
};

class SourceFiles : public testing::TestWithParam<SourceCase> {};

TEST_P(SourceFiles, AreWhatTheirContentSays) {
    const SourceCase& c = GetParam();
    const TempDir dir;
    const std::string bytes = c.make(kImage);
    const std::string path = dir.WriteFile("source.img", bytes);

    const Endpoint source = ResolveSource(path);

    EXPECT_EQ(source.kind, c.kind);
    EXPECT_EQ(source.format, c.format);
    EXPECT_EQ(source.sizeKnown, c.sizeKnown);
    // A raw source's size is its file length, two bytes in the last row; any other format reports
    // the decoded image's 329216 bytes, the VHD footer excluded.
    const auto imageSize =
        static_cast<std::int64_t>(c.format == ImageFormat::Raw ? bytes.size() : kImage.size());
    // An unknown size is reported as kOpenEndedSize.
    EXPECT_EQ(source.size, c.sizeKnown ? imageSize : kOpenEndedSize);
    if (c.kind == EndpointKind::CompressedImageFile) {
        // fileSize is the encoded file's length, distinct from the image size.
        EXPECT_EQ(source.fileSize, static_cast<std::int64_t>(bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, SourceFiles, testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// An image on a damaged disk whose first sector cannot be read is copied as it is.
TEST(SourceFiles, AFileWhoseFirstBytesCannotBeReadIsRaw) {
    const TempDir dir;
    const std::string path = dir.WriteFile("source.img", Zstd(kImage));
    FaultPlan plan;
    // The first 512 bytes fail to read with ERROR_CRC, so detection cannot see the zstd content
    // and resolution falls back to a raw image file.
    plan.badReads.push_back({path, 0, 512, false, win::ERROR_CRC});
    const ScopedFaultPlan faults(plan);

    const Endpoint source = ResolveSource(path);

    EXPECT_EQ(source.kind, EndpointKind::ImageFile);
    EXPECT_EQ(source.format, ImageFormat::Raw);
}

struct TargetCase {
    const char* name;
    EndpointKind kind;
    ImageFormat format;
};

class TargetNames : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetNames, ChooseTheFormat) {
    const TempDir dir;
    // The file does not exist beforehand, so only the name can decide the format.
    const Endpoint target = ResolveTarget(dir.File(GetParam().name), {.createFile = true});
    EXPECT_EQ(target.kind, GetParam().kind);
    EXPECT_EQ(target.format, GetParam().format);
}

// Only the last extension counts and case is ignored: DISK.GZ and disk.Vhd match, disk.zst.img is
// raw, and a bare zst with no dot is raw.
INSTANTIATE_TEST_SUITE_P(
    Names, TargetNames,
    testing::Values(TargetCase{"disk.zst", EndpointKind::CompressedImageFile, ImageFormat::Zstd},
                    TargetCase{"DISK.GZ", EndpointKind::CompressedImageFile, ImageFormat::Gzip},
                    TargetCase{"disk.Vhd", EndpointKind::NewImageFile, ImageFormat::Vhd},
                    TargetCase{"disk.img", EndpointKind::NewImageFile, ImageFormat::Raw},
                    TargetCase{"disk.zst.img", EndpointKind::NewImageFile, ImageFormat::Raw},
                    TargetCase{"zst", EndpointKind::NewImageFile, ImageFormat::Raw}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so dots become underscores:
        // disk.zst becomes disk_zst.
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// A decoded stream opened on a file holding `bytes`.
struct DecodedFile {
    // dir is declared before stream so it is built first: stream's initialiser writes the source
    // file into it.
    TempDir dir;
    DecodedImageStream stream;

    explicit DecodedFile(const std::string& bytes)
        : stream(TFileStream(dir.WriteFile("source", bytes), fmOpenReadShared)) {}

    std::string Read(std::int64_t at, std::int32_t count) {
        std::string bytes(static_cast<std::size_t>(count), '\0');
        stream.SetPosition(at);
        // A short read shrinks the result, so a read past the end returns fewer bytes or none.
        bytes.resize(static_cast<std::size_t>(stream.Read(bytes.data(), count)));
        return bytes;
    }
};

TEST(DecodedImageStream, ReadsWhereItIsPositionedAndEndsWithTheImage) {
    DecodedFile file(Gzip(kImage));
    const auto size = static_cast<std::int64_t>(kImage.size());

    EXPECT_EQ(file.Read(0, 100000), kImage.substr(0, 100000));
    EXPECT_EQ(file.Read(300000, 1000), kImage.substr(300000, 1000));
    EXPECT_EQ(file.Read(512, 1000), kImage.substr(512, 1000));  // behind: decoded again
    // Starting 700 bytes before the end, a 4096-byte request yields just those 700 bytes.
    EXPECT_EQ(file.Read(size - 700, 4096), kImage.substr(kImage.size() - 700));
    EXPECT_EQ(file.stream.LastError(), win::ERROR_SUCCESS);
    // Reading at the end gives nothing and still no error: the image's end is not a failure.
    EXPECT_EQ(file.Read(size, 4096), "");
    EXPECT_EQ(file.stream.LastError(), win::ERROR_SUCCESS);
    // After the whole image was read the compressed position has reached the file's length.
    EXPECT_EQ(file.stream.CompressedPosition(), file.stream.CompressedLength());
}

// A damaged file: the image bytes before the damage, then a failure that tells the compressed
// byte, never taken for a bad sector; every later read fails the same way.
TEST(DecodedImageStream, DeliversTheBytesBeforeTheDamageThenFails) {
    std::string bytes = Zstd(kImage);
    // Keeping three fifths of the encoded bytes cuts the file partway; the test expects at least
    // the first two frames, 131072 bytes, to decode before the cut.
    bytes.resize(bytes.size() * 3 / 5);
    DecodedFile file(bytes);
    std::string image(kImage.size(), '\0');

    const std::int32_t got =
        file.stream.Read(image.data(), static_cast<std::int32_t>(image.size()));

    EXPECT_GE(got, static_cast<std::int32_t>(2 * kFrame));
    EXPECT_LT(got, static_cast<std::int32_t>(kImage.size()));
    EXPECT_EQ(image.substr(0, static_cast<std::size_t>(got)),
              kImage.substr(0, static_cast<std::size_t>(got)));
    EXPECT_EQ(file.stream.LastError(), win::ERROR_INVALID_DATA);
    const std::string failure = file.stream.LastErrorText();
    EXPECT_EQ(failure.rfind("Decoding stopped at compressed byte ", 0), 0u) << failure;
    EXPECT_EQ(file.stream.Read(image.data(), 512), 0);
    EXPECT_EQ(file.stream.LastErrorText(), failure);
}

// An encoded stream on a new file of its own.
struct EncodedFile {
    TempDir dir;
    // path is built after dir, declared first, and the file begins with old text that must not
    // appear in the decoded result checked at the end.
    std::string path = dir.WriteFile("target.zst", "what was there before");
    // Optional so the stream is opened in the constructor body, after path holds the file.
    std::optional<EncodedImageStream> stream;

    explicit EncodedFile(const EncodingSettings& settings = {}) {
        stream.emplace(TFileStream(path, fmOpenReadWriteDenyWrite), ImageFormat::Zstd, settings);
    }
    std::int32_t Write(std::int64_t at, const std::string& bytes) {
        stream->SetPosition(at);
        return stream->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
};

TEST(EncodedImageStream, TakesTheImageFrontToBackOnly) {
    EncodedFile file;
    const std::string part = kImage.substr(0, 4096);

    ASSERT_EQ(file.Write(0, part), 4096);
    // Writing at 8192 when the image ends at 4096 would leave a gap, so the write is refused and
    // returns 0.
    EXPECT_EQ(file.Write(8192, part), 0);
    EXPECT_EQ(file.stream->LastErrorText(),
              "A compressed image is written front to back: it cannot go on at byte 8192, its "
              "end is at byte 4096.");
    // Going on exactly at the end, 4096, is accepted.
    EXPECT_EQ(file.Write(4096, kImage.substr(4096)),
              static_cast<std::int32_t>(kImage.size()) - 4096);
    ASSERT_TRUE(file.stream->Finish());
    ASSERT_TRUE(file.stream->Finish());  // once only

    MemoryFile written("target.zst", ReadWholeFile(file.path));
    EXPECT_EQ(DecodeAll(written), kImage);
}

// A file an interrupted copy left: whole frames, no seek table, a torn frame. The copy that
// goes on keeps the frames up to what its map says was written, cuts off the rest, and the
// finished file is one image.
TEST(EncodedImageStream, GoesOnAfterTheWholeFramesOfAnInterruptedFile) {
    const std::size_t frame = 4 << 20;  // the stream's own frames
    const std::string image = DiskLikeImage(3 * frame + 5 * 512);
    std::string left = Zstd(image.substr(0, 2 * frame), frame);
    left.resize(left.size() - (8 + 2 * 8 + 9));  // its seek table
    // Appends the first 100 bytes of an encoding of the rest, a frame cut off partway.
    left += Zstd(image.substr(2 * frame), frame).substr(0, 100);
    const TempDir dir;
    const std::string path = dir.WriteFile("target.zst", left);

    // The map claims 2 * 4194304 + 4096 = 8392704 bytes written, but only whole frames count, so
    // the stream holds 8388608 and drops the torn frame.
    EncodedImageStream going(TFileStream(path, fmOpenReadWriteDenyWrite), ImageFormat::Zstd,
                             {.goOnAfter = static_cast<std::int64_t>(2 * frame + 4096)});

    ASSERT_EQ(going.HeldImageBytes(), static_cast<std::int64_t>(2 * frame));
    // The copy resumes at the held count, not at goOnAfter, so the 4096 bytes inside the torn
    // frame are written again.
    going.SetPosition(going.HeldImageBytes());
    const std::string rest = image.substr(2 * frame);
    ASSERT_EQ(going.Write(rest.data(), static_cast<std::int32_t>(rest.size())),
              static_cast<std::int32_t>(rest.size()));
    ASSERT_TRUE(going.Finish());
    // After Finish the held count is the full 12585472 bytes: 3 * 4194304 + 5 * 512.
    EXPECT_EQ(going.HeldImageBytes(), static_cast<std::int64_t>(image.size()));
    MemoryFile written("target.zst", ReadWholeFile(path));
    EXPECT_EQ(DecodeAll(written), image);
}

TEST(VhdImageStream, EndsTheImageWithAFooterAfterAWholeSector) {
    const TempDir dir;
    const std::string path = dir.WriteFile("disk.vhd", "");
    {
        VhdImageStream stream(TFileStream(path, fmOpenReadWriteDenyWrite));
        stream.SetPosition(0);
        ASSERT_EQ(stream.Write("abc", 3), 3);
        ASSERT_TRUE(stream.Finish());
    }
    const std::string bytes = ReadWholeFile(path);
    // Finish pads the 3 bytes with zeros to a whole 512-byte sector before the footer, so the file
    // is 512 plus the footer size.
    ASSERT_EQ(bytes.size(), 512u + kVhdFooterSize);
    EXPECT_EQ(bytes.substr(0, 512), "abc" + std::string(509, '\0'));
    const auto footer = ParseVhdFooter(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 512);
    ASSERT_TRUE(footer);
    // The footer's currentSize counts the padded sector, 512, not the 3 bytes written.
    EXPECT_EQ(footer->currentSize, 512u);
    EXPECT_EQ(footer->diskType, kVhdFixedDiskType);
}

// A copy that goes on in a virtual disk writes over the footer, which moves to the new end.
TEST(VhdImageStream, GoesOnOverItsFooter) {
    const TempDir dir;
    const std::string path = dir.WriteFile("disk.vhd", Vhd(std::string(1024, 'a')));
    {
        VhdImageStream stream(TFileStream(path, fmOpenReadWriteDenyWrite));
        ASSERT_TRUE(stream.Finish());  // nothing more written: the disk stays as it was
    }
    EXPECT_EQ(ReadWholeFile(path).substr(0, 1024), std::string(1024, 'a'));
    {
        VhdImageStream stream(TFileStream(path, fmOpenReadWriteDenyWrite));
        // Position 1024 is where the old footer begins, so this write lands on it.
        stream.SetPosition(1024);
        ASSERT_EQ(stream.Write(std::string(512, 'b').data(), 512), 512);
        ASSERT_TRUE(stream.Finish());
    }
    const std::string bytes = ReadWholeFile(path);
    // The old footer is overwritten, not kept inside the image: 1024 + 512 = 1536 bytes of image,
    // then one footer.
    ASSERT_EQ(bytes.size(), 1536u + kVhdFooterSize);
    EXPECT_EQ(bytes.substr(0, 1536), std::string(1024, 'a') + std::string(512, 'b'));
    const auto footer = ParseVhdFooter(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 1536);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->currentSize, 1536u);
}

}  // namespace
}  // namespace varnel
