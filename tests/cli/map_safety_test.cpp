// --map cannot be turned against the data: the map's own file never lands on the source or the
// image, a map of an image that changed since is refused, a map that cannot be written is found
// before anything is copied, and maps are read within bounds.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using namespace cli_test;

constexpr std::size_t kChunk = 512 * 512;

// Runs the command and sends Ctrl+C after its first chunk.
CommandRun RunInterrupted(const std::vector<std::string>& args) {
    const ScopedTestHandler testHandler(SIGINT);
    return RunImage(args, SignalAfterFirstChunk(SIGINT));
}

// A map whose name is the source's or the image's with the ending a map writer might give its
// new text: the copy completes and both files hold what they must.
struct NameCase {
    const char* name;
    const char* source;
    const char* map;
    const char* target;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class MapNames : public testing::TestWithParam<NameCase> {};

TEST_P(MapNames, NeverTouchTheSourceOrTheImage) {
    const NameCase& c = GetParam();
    const TempDir folder;
    const std::string source = Pattern(4 * kChunk);
    const std::string in = folder.WriteFile(c.source, source);
    const std::string out = folder.File(c.target);

    const auto run = RunImage({"-q", "-m", folder.File(c.map), in, out});

    EXPECT_EQ(run.status, kExitComplete) << run.err;
    EXPECT_TRUE(SameBytes(ReadWholeFile(in), source));
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), source));
}

INSTANTIATE_TEST_SUITE_P(
    Names, MapNames,
    testing::Values(NameCase{"SourceNamedLikeTheMapsNewText", "disk.new", "disk", "out.img"},
                    NameCase{"ImageNamedLikeTheMapsNewText", "a.bin", "img", "img.new"},
                    NameCase{"PathWithANewline", "in\nside.img", "copy\nmap", "out\nside.img"}),
    [](const auto& info) { return std::string(info.param.name); });

// A map named as the source or the image is refused before either is written.
TEST(MapNames, AMapThatIsTheSourceOrTheImageIsRefused) {
    const TempDir folder;
    const std::string source = Pattern(3 * kChunk);
    const std::string in = folder.WriteFile("in.img", source);
    const std::string old = Pattern(5 * kChunk, 4);
    const std::string out = folder.WriteFile("out.img", old);

    const auto sourceAsMap = RunImage({"-m", in, in, out});
    EXPECT_EQ(sourceAsMap.status, kExitFailed);
    EXPECT_NE(sourceAsMap.err.find("is the source; give the map a name of its own."),
              std::string::npos)
        << sourceAsMap.err;
    const auto imageAsMap = RunImage({"-m", out, in, out});
    EXPECT_EQ(imageAsMap.status, kExitFailed);
    EXPECT_NE(imageAsMap.err.find("is the target; give the map a name of its own."),
              std::string::npos)
        << imageAsMap.err;
    EXPECT_TRUE(SameBytes(ReadWholeFile(in), source));
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), old));
}

// A copy stopped with its map, then the image changed by something else: going on from the
// map would trust sectors the image no longer holds.
struct StaleCase {
    const char* name;
    std::function<void(const TempDir&, const std::string& out)> change;
    const char* says;
};

void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.name;
}

class StaleMaps : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleMaps, AreRefusedAndTheImageKept) {
    const StaleCase& c = GetParam();
    const TempDir folder;
    const std::string in = folder.WriteFile("in.img", Pattern(6 * kChunk));
    const std::string out = folder.File("out.img");
    const std::string map = folder.File("copy.map");
    ASSERT_EQ(RunInterrupted({"-m", map, in, out}).status, kExitStopped);
    c.change(folder, out);
    const std::string changed = ReadWholeFile(out);

    const auto run = RunImage({"-m", map, in, out});

    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Delete the map to start the copy anew."), std::string::npos);
    EXPECT_EQ(ReadWholeFile(out), changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StaleMaps,
    testing::Values(
        // The same command without the map, stopped at once, made the image anew.
        StaleCase{"ImageMadeAnewShorter",
                  [](const TempDir& folder, const std::string& out) {
                      ASSERT_EQ(
                          RunImage({folder.WriteFile("small.img", Pattern(1000)), out}).status,
                          kExitComplete);
                  },
                  "it was cut short or made anew since"},
        // Another file of the same length now has the image's name.
        StaleCase{"AnotherFileOfTheName",
                  [](const TempDir& folder, const std::string& out) {
                      const std::string other = folder.WriteFile(
                          "other.img", std::string(ReadWholeFile(out).size(), '\0'));
                      std::filesystem::rename(other, out);
                  },
                  "was made anew since"}),
    [](const auto& info) { return std::string(info.param.name); });

// Maps that cannot be used are refused before anything is read or copied.
struct BadMapCase {
    const char* name;
    std::function<std::string(const TempDir&)> map;
    const char* says;
};

void PrintTo(const BadMapCase& c, std::ostream* os) {
    *os << c.name;
}

class BadMaps : public testing::TestWithParam<BadMapCase> {};

TEST_P(BadMaps, AreRefusedBeforeAnythingIsCopied) {
    const BadMapCase& c = GetParam();
    const TempDir folder;
    const std::string in = folder.WriteFile("in.img", Pattern(4 * kChunk));
    const std::string out = folder.File("out.img");

    const auto run = RunImage({"-m", c.map(folder), in, out});

    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0u, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BadMaps,
    testing::Values(
        BadMapCase{"CharacterDevice", [](const TempDir&) { return std::string("/dev/zero"); },
                   "cannot be used: it is not a file."},
        BadMapCase{"LargerThanAnyMapOfTheCopy",
                   [](const TempDir& folder) {
                       const std::string map = folder.WriteFile("huge.map", "");
                       std::filesystem::resize_file(map, std::uintmax_t{2} << 30);
                       return map;
                   },
                   "is larger than any map of this copy."},
        BadMapCase{"Empty", [](const TempDir& folder) { return folder.WriteFile("e.map", ""); },
                   "cannot be used: it is empty. Delete it to start the copy anew."},
        BadMapCase{"Folder",
                   [](const TempDir& folder) {
                       std::filesystem::create_directory(folder.File("maps"));
                       return folder.File("maps");
                   },
                   "It is a folder"},
        BadMapCase{"InAMissingFolder",
                   [](const TempDir& folder) { return folder.File("missing/copy.map"); },
                   "Cannot write the map"},
        BadMapCase{"NameTooLong",
                   [](const TempDir& folder) { return folder.File(std::string(300, 'm')); },
                   "Cannot write the map"}),
    [](const auto& info) { return std::string(info.param.name); });

// A map written on Windows, with CR LF line ends, is read like any other.
TEST(MapText, LinesEndingInCrLfAreRead) {
    const TempDir folder;
    const std::string source = Pattern(6 * kChunk + 3);
    const std::string in = folder.WriteFile("in.img", source);
    const std::string out = folder.File("out.img");
    const std::string map = folder.File("copy.map");
    ASSERT_EQ(RunInterrupted({"-m", map, in, out}).status, kExitStopped);
    std::string crlf;
    for (const char c : ReadWholeFile(map)) {
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    folder.WriteFile("copy.map", crlf);

    const auto run = RunImage({"-m", map, in, out});

    EXPECT_EQ(run.status, kExitComplete) << run.err;
    EXPECT_TRUE(SameBytes(ReadWholeFile(out), ExpectedTarget(source, 0, 512, "")));
}

}  // namespace
