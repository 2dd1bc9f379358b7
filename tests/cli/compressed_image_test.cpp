// varnel-image with compressed and container images: targets named *.zst, *.gz and *.vhd, and
// sources of every format told by their content, against the standard tools.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "compressed/standard_tools.h"
#include "support/image_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

// 1 << 20 is an int, but the constant is 64-bit, so products such as 9 * kMiB and 14 * kMiB below
// stay exact when they are turned into strings and compared with sizes.
constexpr std::int64_t kMiB = 1 << 20;

// An image that compresses like a disk: data, then zeros, then data again.
std::string DiskImage(std::size_t size) {
    std::string image = Pattern(size);
    // Zeroes the middle half. For a size of 512, bytes 128 to 383 become zero, and the first and
    // last 128 bytes keep the pattern. For a size of 0 both iterators are begin(), so nothing is
    // filled.
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(size / 4),
              image.begin() + static_cast<std::ptrdiff_t>(size - size / 4), '\0');
    return image;
}

bool HaveStandardTools() {
    // Every tool any test here runs is checked at once, so a test that uses the macro below is
    // skipped, not failed, when any one of them is absent.
    return HaveTools({"zstd", "gzip", "xz", "bzip2", "zip", "qemu-img", "sha256sum"});
}

// GTEST_SKIP returns from the test body, so the macro must come before anything the test creates
// or runs.
#define SKIP_WITHOUT_TOOLS()                                                            \
    if (!HaveStandardTools()) {                                                         \
        GTEST_SKIP() << "zstd, gzip, xz, bzip2, zip, qemu-img or sha256sum is missing " \
                        "(scripts/deps installs them)";                                 \
    }

// The image a standard tool reads out of one of our targets.
using ToolReader = std::function<std::string(const std::string& file)>;

// Appends the file as the last argument and returns the tool's stdout. A nonzero exit is only a
// nonfatal failure here, so the caller still compares whatever output came back.
std::string ToolReads(const std::vector<std::string>& argv, const std::string& file) {
    std::vector<std::string> args = argv;
    args.push_back(file);
    const CommandResult result = RunCommand(args);
    EXPECT_EQ(result.exitCode, 0) << argv[0] << " failed on " << file;
    return result.output;
}

// Reads a .vhd by converting it to a raw file in a scratch folder. The raw file is read before the
// folder's destructor runs at return.
std::string QemuReads(const std::string& file) {
    const TempDir dir;
    const std::string raw = dir.File("raw.img");
    EXPECT_EQ(RunCommand({"qemu-img", "convert", "-f", "vpc", "-O", "raw", file, raw}).exitCode, 0);
    return ReadWholeFile(raw);
}

// One target extension, and how a standard tool decodes a file of that kind back to the plain
// image.
struct TargetFormat {
    const char* extension;
    ToolReader toolReads;
};

// The command picks the target's format from these extensions. Each reader gives the image as
// zstd, gzip or qemu-img sees it, so the check does not rely on the command's own decoder.
const TargetFormat kTargetFormats[] = {
    {"zst",
     [](const std::string& f) {
         return ToolReads({"zstd", "-q", "-d", "-c"}, f);
     }},
    {"gz",
     [](const std::string& f) {
         return ToolReads({"gzip", "-d", "-c"}, f);
     }},
    {"vhd", QemuReads},
};

// Nothing, one sector, and more than one frame of a .zst that is not a whole number of them.
const std::size_t kImageSizes[] = {0, 512, 4 * kMiB + 3 * 512};

// Each parameter pairs one target format with one image size: three formats by three sizes gives
// nine cases.
class CompressedRoundTrip : public testing::TestWithParam<std::tuple<TargetFormat, std::size_t>> {};

TEST_P(CompressedRoundTrip, TheToolReadsTheTargetAndItCopiesBackToTheImage) {
    SKIP_WITHOUT_TOOLS();
    const auto& [format, size] = GetParam();
    const TempDir dir;
    const std::string image = DiskImage(size);
    const std::string raw = dir.WriteFile("disk.img", image);
    const std::string packed = dir.File(std::string("disk.") + format.extension);
    const std::string back = dir.File("back.img");

    // First copy: from the raw image to the compressed target. A failure stops the case, since the
    // tool check and the read-back depend on that file.
    const CommandRun written = RunImage({raw, packed});
    ASSERT_EQ(written.status, kExitComplete) << written.err;
    // A 0-byte image adds a line saying nothing was copied, so only a non-empty image is held to
    // the bare completion text. The read-back below must still print exactly what this run
    // printed.
    if (size > 0) {
        EXPECT_EQ(written.out, "Disk image complete!\n");
    }
    // qemu-img takes a file of a footer alone for the header of a dynamic disk.
    if (size > 0 || std::string(format.extension) != "vhd") {
        EXPECT_TRUE(SameBytes(format.toolReads(packed), image));
    }

    // Second copy: the compressed target as a source, whose format the command must recognise from
    // its bytes, back to a raw file that must equal the original image.
    const CommandRun read = RunImage({packed, back});
    ASSERT_EQ(read.status, kExitComplete) << read.err;
    EXPECT_EQ(read.out, written.out);
    EXPECT_TRUE(SameBytes(ReadWholeFile(back), image));
}

// Names come out like zst_0, gz_512 or vhd_4195840, where 4195840 = 4 × 1048576 + 3 × 512.
INSTANTIATE_TEST_SUITE_P(Formats, CompressedRoundTrip,
                         testing::Combine(testing::ValuesIn(kTargetFormats),
                                          testing::ValuesIn(kImageSizes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).extension) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// What the standard tools make of an image, as a source file.
struct ToolSource {
    const char* name;
    // Turns the plain image into the bytes of a compressed file. The test writes the result under
    // a name that does not show the format.
    std::function<std::string(const std::string& image)> make;
};

// -j stores disk.img without its folder path, so the archive holds that one entry. The archive's
// bytes are read before the scratch folder is removed.
std::string ZipOf(const std::string& image) {
    const TempDir dir;
    const std::string zip = dir.File("image.zip");
    EXPECT_EQ(RunCommand({"zip", "-q", "-j", zip, dir.WriteFile("disk.img", image)}).exitCode, 0);
    return ReadWholeFile(zip);
}

// There are two zstd rows because the second uses zstd's multithreaded long-distance mode, which
// the command must decode as well.
const ToolSource kToolSources[] = {
    {"zstd",
     [](const std::string& i) {
         return ToolOutput({"zstd", "-q", "-c"}, i);
     }},
    {"zstd_T0_long",
     [](const std::string& i) {
         return ToolOutput({"zstd", "-q", "-c", "-T0", "--long"}, i);
     }},
    {"gzip",
     [](const std::string& i) {
         return ToolOutput({"gzip", "-c"}, i);
     }},
    {"xz",
     [](const std::string& i) {
         return ToolOutput({"xz", "-c"}, i);
     }},
    {"bzip2",
     [](const std::string& i) {
         return ToolOutput({"bzip2", "-c"}, i);
     }},
    {"zip", ZipOf},
};

// Makes gtest print the row's name for a parameter instead of its raw bytes.
void PrintTo(const ToolSource& source, std::ostream* os) {
    *os << source.name;
}

class ToolSourceTest : public testing::TestWithParam<ToolSource> {};

// Whatever the name: the content tells the format. A dump of 520-byte sectors is cut from its
// start offset as the raw dump is.
TEST_P(ToolSourceTest, IsCopiedAsTheImageInsideItWithSectorSizeAndOffset) {
    SKIP_WITHOUT_TOOLS();
    const TempDir dir;
    // The dump is a 1040-byte offset (two 520-byte sectors), then 3 × 512 sectors of 520 bytes,
    // then 100 bytes: 799860 in all. Of these, 798720 are copied and 100 are left over.
    const std::string dump = DiskImage(3 * 512 * 520 + 1040 + 100);
    // Every tool's output is named dump.bin, so only the content can tell the command which format
    // it holds.
    const std::string in = dir.WriteFile("dump.bin", GetParam().make(dump));
    const std::string out = dir.File("out.img");

    const CommandRun run = RunImage({"-s", "520", "-o", "1040", in, out});

    ASSERT_EQ(run.status, kExitComplete) << run.err;
    EXPECT_EQ(run.out,
              "Disk image complete!\nThe last 100 bytes of the source, less than a sector, were "
              "not copied.\n");
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), ExpectedTarget(dump, 1040, 520, "")));
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolSourceTest, testing::ValuesIn(kToolSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Damaged and unusable sources: an error that names the file and the compressed byte, exit 1,
// never "complete".
struct BadSource {
    const char* name;
    std::function<std::string(const std::string& image)> make;
};

// Compresses the image with the tool, then applies the damage to the compressed bytes. The fault
// therefore sits at a position in the compressed stream, not in the image.
std::string Damaged(const std::vector<std::string>& tool, const std::string& image,
                    const std::function<void(std::string&)>& damage) {
    std::string bytes = ToolOutput(tool, image);
    damage(bytes);
    return bytes;
}

const std::vector<std::string> kZstd = {"zstd", "-q", "-c"};
const std::vector<std::string> kGzip = {"gzip", "-c"};

const BadSource kBadSources[] = {
    {"zst_cut_in_header",
     [](const std::string& i) { return Damaged(kZstd, i, [](std::string& b) { b.resize(5); }); }},
    {"zst_cut_in_the_middle",
     [](const std::string& i) {
         return Damaged(kZstd, i, [](std::string& b) { b.resize(b.size() / 2); });
     }},
    {"zst_cut_before_its_checksum",
     [](const std::string& i) {
         // Drops the last 2 bytes, which lie inside the 4-byte content checksum that zstd writes
         // at a frame's end by default. The data blocks before it stay whole.
         return Damaged(kZstd, i, [](std::string& b) { b.resize(b.size() - 2); });
     }},
    {"zst_flipped_byte",
     [](const std::string& i) {
         // Flips bits in the byte a third of the way into the compressed data, so decoding meets
         // corrupt content rather than a short file.
         return Damaged(kZstd, i, [](std::string& b) { b[b.size() / 3] ^= 0x21; });
     }},
    {"zst_wrong_checksum",
     [](const std::string& i) {
         // Flips the lowest bit of the final byte, inside the checksum, so the data decodes but no
         // longer matches it.
         return Damaged(kZstd, i, [](std::string& b) { b[b.size() - 1] ^= 0x01; });
     }},
    {"gz_cut_in_the_middle",
     [](const std::string& i) {
         return Damaged(kGzip, i, [](std::string& b) { b.resize(b.size() / 2); });
     }},
    {"gz_wrong_crc",
     [](const std::string& i) {
         // A gzip file ends with a 4-byte CRC-32 and then a 4-byte size, so size - 8 is the first
         // byte of the CRC.
         return Damaged(kGzip, i, [](std::string& b) { b[b.size() - 8] ^= 0x01; });
     }},
    {"zip_without_entries",
     [](const std::string&) { return std::string("PK\x05\x06", 4) + std::string(18, '\0'); }},
    {"zip_encrypted",
     [](const std::string& i) {
         // A password-protected entry, which the command must refuse as unusable rather than copy.
         return ToolOutput({"zip", "-q", "-P", "secret", "-"}, i);
     }},
};

void PrintTo(const BadSource& source, std::ostream* os) {
    *os << source.name;
}

class BadSourceTest : public testing::TestWithParam<BadSource> {};

TEST_P(BadSourceTest, EndsTheCopyWithTheCompressedByte) {
    SKIP_WITHOUT_TOOLS();
    const TempDir dir;
    // Each row damages a 2 MiB disk image, and the file is named bad.img whatever format it held.
    const std::string in = dir.WriteFile("bad.img", GetParam().make(DiskImage(2 * kMiB)));

    const CommandRun run = RunImage({in, dir.File("out.img")});

    EXPECT_EQ(run.status, kExitFailed);
    // The error must quote the source path and, later on, give the byte offset within the
    // compressed file where decoding stopped.
    EXPECT_TRUE(std::regex_search(run.err, std::regex("\"" + in + "\".* compressed byte \\d+")))
        << run.err;
    // No completion text may reach stdout, not even a partial one.
    EXPECT_EQ(run.out.find("complete"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadSourceTest, testing::ValuesIn(kBadSources),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompressedTarget, ZstdListsTheFramesAndTheSeekTable) {
    SKIP_WITHOUT_TOOLS();
    const TempDir dir;
    // 9 MiB is expected to give three zstd data frames, with one skippable frame holding the seek
    // table.
    const std::string raw = dir.WriteFile("disk.img", DiskImage(9 * kMiB));
    const std::string packed = dir.File("disk.zst");
    ASSERT_EQ(RunImage({raw, packed}).status, kExitComplete);

    const std::string listed = ToolReads({"zstd", "-l", "-v"}, packed);

    EXPECT_NE(listed.find("# Zstandard Frames: 3"), std::string::npos) << listed;
    EXPECT_NE(listed.find("# Skippable Frames: 1"), std::string::npos) << listed;
    // zstd -l -v prints the decompressed size in bytes in parentheses; here it is 9 × 1048576 =
    // 9437184.
    EXPECT_NE(listed.find("(" + std::to_string(9 * kMiB) + " B)"), std::string::npos) << listed;
}

TEST(CompressedTarget, QemuImgTakesTheVhdForAFixedDiskOfTheImagesSize) {
    SKIP_WITHOUT_TOOLS();
    const TempDir dir;
    const std::string raw = dir.WriteFile("disk.img", DiskImage(3 * kMiB + 512));
    const std::string vhd = dir.File("disk.vhd");
    ASSERT_EQ(RunImage({raw, vhd}).status, kExitComplete);

    const std::string info = ToolReads({"qemu-img", "info", "-f", "vpc", "--output=json"}, vhd);

    // In qemu-img's JSON, virtual-size is the disk's size, which must equal the image's 3146240
    // bytes.
    EXPECT_NE(info.find("\"virtual-size\": " + std::to_string(3 * kMiB + 512) + ","),
              std::string::npos)
        << info;
    // The file is the image plus 512 bytes: 3146240 bytes of data give a file of 3 MiB + 1024.
    EXPECT_EQ(std::filesystem::file_size(vhd), static_cast<std::uintmax_t>(3 * kMiB + 1024));
}

// --hash of a compressed target: the file's line, which sha256sum -c checks, and the image's
// hash on a comment line, the same as the raw image's.
TEST(CompressedTarget, HashGivesTheFilesLineAndTheImagesHash) {
    SKIP_WITHOUT_TOOLS();
    for (const char* name : {"disk.zst", "disk.gz", "disk.vhd"}) {
        SCOPED_TRACE(name);
        const TempDir dir;
        const std::string raw = dir.WriteFile("raw.img", DiskImage(2 * kMiB));
        const std::string packed = dir.File(name);

        const CommandRun run = RunImage({"--hash", raw, packed});

        ASSERT_EQ(run.status, kExitComplete) << run.err;
        // sha256sum's line for the compressed file as written: the digest, two spaces, then the
        // path.
        const std::string fileLine = ToolReads({"sha256sum"}, packed);
        // Only the digest of the raw image: the first 64 characters, the hex form of a SHA-256.
        const std::string imageHash = ToolReads({"sha256sum"}, raw).substr(0, 64);
        EXPECT_EQ(run.out,
                  "Disk image complete!\n" + fileLine + "# image inside: " + imageHash + "\n");
        // Everything after the completion line (the file's line and the comment line) becomes a
        // checksum file. With --strict, sha256sum -c passes only if it accepts both lines and the
        // packed file's hash matches.
        const std::string sums = dir.WriteFile("sums", run.out.substr(run.out.find('\n') + 1));
        EXPECT_EQ(RunCommand({"sha256sum", "-c", "--strict", sums}).exitCode, 0);
    }
}

TEST(CompressedTarget, VerifyDecodesTheTargetBack) {
    SKIP_WITHOUT_TOOLS();
    for (const char* name : {"disk.zst", "disk.gz", "disk.vhd"}) {
        SCOPED_TRACE(name);
        const TempDir dir;
        const std::string raw = dir.WriteFile("raw.img", DiskImage(5 * kMiB));

        // --verify decodes what was written. --hash is given so the test sees that Verified. comes
        // right after the completion line, before any hash line.
        const CommandRun run = RunImage({"--verify", "--hash", raw, dir.File(name)});

        EXPECT_EQ(run.status, kExitComplete) << run.err;
        // rfind at position 0 checks only that stdout begins with these two lines; what follows is
        // not compared.
        EXPECT_EQ(run.out.rfind("Disk image complete!\nVerified.\n", 0), 0u) << run.out;
    }
}

// A source whose format does not state the image's size: copied to its end, and verified and
// hashed over what it held; the progress follows the compressed file.
TEST(CompressedSource, WithoutItsSizeIsCopiedToItsEnd) {
    SKIP_WITHOUT_TOOLS();
    const TempDir dir;
    // 3 MiB is whole sectors, and 700 = 512 + 188, so one more sector is copied and the last 188
    // bytes are left out.
    const std::string image = DiskImage(3 * kMiB + 700);
    const std::string in = dir.WriteFile("disk.gz", ToolOutput({"gzip", "-c"}, image));
    const std::string out = dir.File("out.img");
    ConsoleEnvironment console;
    console.errIsTerminal = true;
    // Stderr counts as a terminal, so progress is written. The clock moves 2 seconds on each read.
    // The time point sits in a shared_ptr so that every copy of the std::function advances one
    // shared clock, starting at the clock's epoch.
    console.clock = [now = std::make_shared<std::chrono::steady_clock::time_point>()] {
        return *now += std::chrono::seconds(2);
    };

    const CommandRun run = RunImage({"--verify", "--hash", in, out}, console);

    ASSERT_EQ(run.status, kExitComplete) << run.err;
    // The hash line is sha256sum's line for the raw target out, not an image-inside comment,
    // because the target is not compressed.
    EXPECT_EQ(run.out,
              "Disk image complete!\nThe last 188 bytes of the source, less than a sector, "
              "were not copied.\nVerified.\n" +
                  ToolReads({"sha256sum"}, out).substr(0, 64) + "  " + out + "\n");
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), image.substr(0, image.size() - 188)));
    const std::string compressed = std::to_string(std::filesystem::file_size(in));
    // Progress is counted against the compressed file's size, the only size the command has for a
    // gzip source.
    EXPECT_NE(run.err.find("of " + compressed + " bytes"), std::string::npos) << run.err;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> options;
    const char* source;  // "raw" or "gz"
    const char* target;
    // kExitUsage for a level that cannot be parsed or is 0; kExitFailed for a level or map that
    // the chosen format refuses.
    int status;
    // A part of stderr that must appear, matched as a substring.
    const char* errPart;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

const RefusalCase kRefusals[] = {
    {"level_for_a_raw_target",
     {"--level", "5"},
     "raw",
     "out.img",
     kExitFailed,
     "is not compressed: a compression level applies to a .zst or .gz target only."},
    {"gzip_level_too_high",
     {"--level", "10"},
     "raw",
     "out.gz",
     kExitFailed,
     "Compression level 10 is not supported for gzip: use 1 to 9."},
    {"zstd_level_too_high",
     {"--level", "23"},
     "raw",
     "out.zst",
     kExitFailed,
     "Compression level 23 is not supported for zstd: use 1 to 22."},
    {"level_zero",
     {"--level", "0"},
     "raw",
     "out.zst",
     kExitUsage,
     "'0' is not a compression level: use 1 to 22 for a .zst target, 1 to 9 for a .gz target."},
    {"level_not_a_number",
     {"--level=fast"},
     "raw",
     "out.zst",
     kExitUsage,
     "'fast' is not a compression level"},
    {"map_of_a_gz_target",
     {"--map", "copy.map"},
     "raw",
     "out.gz",
     kExitFailed,
     "cannot go on later, so it keeps no map; name the target *.zst to go on after a stop."},
    {"map_of_a_gz_source",
     {"--map", "copy.map"},
     "gz",
     "out.img",
     kExitFailed,
     "cannot go on later: its gzip data does not state the image's size, so the copy keeps no "
     "map."},
};

class CompressedRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(CompressedRefusal, RefusesBeforeAnythingIsWritten) {
    SKIP_WITHOUT_TOOLS();
    const RefusalCase& c = GetParam();
    const TempDir dir;
    // Runs in the test's folder, so in.img, the target and copy.map are all relative names there.
    const ScopedCurrentDir here(dir.Path());
    const std::string image = DiskImage(kMiB);
    dir.WriteFile("in.img",
                  std::string(c.source) == "gz" ? ToolOutput({"gzip", "-c"}, image) : image);
    std::vector<std::string> args = c.options;
    args.push_back("in.img");
    args.push_back(c.target);

    const CommandRun run = RunImage(args);

    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    // The target must have no content and no map may exist: each refusal comes before the copy
    // starts.
    EXPECT_EQ(ReadWholeFile(dir.File(c.target)), "");
    EXPECT_FALSE(std::filesystem::exists(dir.File("copy.map")));
}

INSTANTIATE_TEST_SUITE_P(Rows, CompressedRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// --level compresses a .zst as zstd does at that level (our file holds one frame more: the seek
// table's, 25 bytes for one frame) and a .gz more at 9 than at 1.
TEST(CompressedTarget, TheLevelIsTheFormatsOwn) {
    SKIP_WITHOUT_TOOLS();
    const TempDir dir;
    std::string image;
    for (int i = 0; i < 20000; ++i) {
        // 20000 text lines whose numbers vary with i * 7919 % 10007, so the data compresses well
        // without being one repeated line.
        image += "line " + std::to_string(i * 7919 % 10007) + " of a text file\n";
    }
    // Cut down to whole 512-byte sectors, so the command copies every byte and both .zst files
    // hold the same data.
    image.resize(image.size() / 512 * 512);
    const std::string raw = dir.WriteFile("raw.img", image);
    const auto size = [&](const std::string& name) { return std::filesystem::file_size(name); };
    for (const char* level : {"1", "19"}) {
        SCOPED_TRACE(level);
        const std::string ours = dir.File(std::string("ours") + level + ".zst");
        const std::string tools = dir.File(std::string("tools") + level + ".zst");
        ASSERT_EQ(RunImage({"--level", level, raw, ours}).status, kExitComplete);
        ASSERT_EQ(RunCommand({"zstd", "-q", std::string("-") + level, raw, "-o", tools}).exitCode,
                  0);
        // The difference is the seek table: an 8-byte frame header, one 8-byte entry and a 9-byte
        // footer, 25 bytes. This holds while the image fits in one data frame.
        EXPECT_EQ(size(ours), size(tools) + 25);
        EXPECT_EQ(ToolReads({"zstd", "-q", "-d", "-c"}, ours), image);
    }
    ASSERT_EQ(RunImage({"--level", "1", raw, dir.File("fast.gz")}).status, kExitComplete);
    ASSERT_EQ(RunImage({"--level", "9", raw, dir.File("best.gz")}).status, kExitComplete);
    // Only the order is checked: gzip at level 9 must come out smaller than at level 1 on this
    // text.
    EXPECT_LT(size(dir.File("best.gz")), size(dir.File("fast.gz")));
}

// Runs the command and sends Ctrl+C after `chunks` chunks.
CommandRun RunInterrupted(const std::vector<std::string>& args, int chunks) {
    // Lives across the run, so the SIGINT the console raises goes to TestHandler rather than to
    // the default action, which would end the test process.
    const ScopedTestHandler testHandler(SIGINT);
    return RunImage(args, SignalAfterChunks(SIGINT, chunks));
}

// A .zst backup stopped by Ctrl+C goes on from its map; the finished file is one seekable image
// that zstd reads, also when the stopped run's last frame was torn (the file cut inside it).
TEST(CompressedResume, AStoppedZstdBackupGoesOnFromItsMap) {
    SKIP_WITHOUT_TOOLS();
    for (const bool torn : {false, true}) {
        SCOPED_TRACE(torn ? "torn last frame" : "stopped");
        const TempDir dir;
        // 14 MiB, enough that the stop after 20 chunks comes before the end, as kExitStopped below
        // requires.
        const std::string image = DiskImage(14 * kMiB);
        const std::string raw = dir.WriteFile("raw.img", image);
        const std::string packed = dir.File("disk.zst");
        // Both runs get the same map and target, so the second run finds the stopped run's map and
        // goes on from it.
        const std::vector<std::string> args = {"--map", dir.File("copy.map"), raw, packed};

        const CommandRun first = RunInterrupted(args, 20);
        ASSERT_EQ(first.status, kExitStopped) << first.err;
        if (torn) {
            // Cut inside the last frame, before the seek table the stop wrote: its frame count
            // is in the 9-byte footer, each entry 8 bytes, after an 8-byte frame header.
            const std::string bytes = ReadWholeFile(packed);
            // The footer's first byte is the low byte of the frame count; read as a uint8, it
            // covers counts up to 255.
            const auto frames = static_cast<std::uint8_t>(bytes[bytes.size() - 9]);
            // Removes the seek table and 100 more bytes. With 3 frames that is 8 + 24 + 9 = 41,
            // plus 100, so 141 bytes, and the file now ends inside the last data frame.
            std::filesystem::resize_file(packed, bytes.size() - (8 + 8 * frames + 9) - 100);
        }
        const CommandRun second = RunImage(args);

        ASSERT_EQ(second.status, kExitComplete) << second.err;
        // zstd must read the resumed file as one stream equal to the image, and the command must
        // read it back the same.
        EXPECT_TRUE(SameBytes(ToolReads({"zstd", "-q", "-d", "-c"}, packed), image));
        const CommandRun back = RunImage({packed, dir.File("back.img")});
        ASSERT_EQ(back.status, kExitComplete) << back.err;
        EXPECT_TRUE(SameBytes(ReadWholeFile(dir.File("back.img")), image));
    }
}

}  // namespace
