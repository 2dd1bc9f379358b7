// How varnel-image reads its arguments, and what it answers to bad ones.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_line.h"
#include "cli_fixture.h"
#include "support/image_files.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

using cli_test::RunImage;
using Action = ImageCommand::Action;

// The defaults are what "in.img out.img" alone should give. Positional aggregate initialisation
// means a case that sets a later field must repeat every earlier one, as the report cases do for
// all ten.
struct ParseCase {
    std::vector<std::string> args;
    Action action;
    std::int32_t sectorSize = 512;
    std::string startText = "0";
    bool force = false;
    bool quiet = false;
    std::string source = "in.img";
    std::string target = "out.img";
    int readAttempts = 1;
    std::string mapPath{};
    bool sparse = true;
    std::string reportPath{};
};

// Failing cases are named by their arguments alone.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsWhatTheArgumentsSay) {
    const ParseCase& c = GetParam();
    const ImageCommand command = ParseImageCommand(c.args);
    // The parser's error text is printed when the action differs, which shows why a copy was
    // rejected.
    ASSERT_EQ(command.action, c.action) << command.error;
    // Help, List and Version cases check only the action, because their other fields are not
    // defined here.
    if (c.action != Action::Copy) {
        return;
    }
    EXPECT_EQ(command.sectorSize, c.sectorSize);
    EXPECT_EQ(command.startText, c.startText);
    EXPECT_EQ(command.force, c.force);
    EXPECT_EQ(command.quiet, c.quiet);
    EXPECT_EQ(command.source, c.source);
    EXPECT_EQ(command.target, c.target);
    EXPECT_EQ(command.readAttempts, c.readAttempts);
    EXPECT_EQ(command.mapPath, c.mapPath);
    EXPECT_EQ(command.sparse, c.sparse);
    EXPECT_EQ(command.reportPath, c.reportPath);
}

// Notes on the cases: a repeated -s keeps the last value, so 520 then 512 gives 512. The offset is
// stored as typed, including "$A0" and a leading space. "--" makes "-in.img" an operand, and "-"
// alone is an operand. --help wins over an unknown -x, and --version wins over an operand. A
// report name may start with '-' when it is given with '='. A retry count of 100 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseTest,
    testing::Values(
        ParseCase{{"in.img", "out.img"}, Action::Copy},
        ParseCase{{"-s", "518", "in.img", "out.img"}, Action::Copy, 518},
        ParseCase{{"in.img", "--sector-size", "520", "out.img"}, Action::Copy, 520},
        ParseCase{{"--sector-size=522", "in.img", "out.img"}, Action::Copy, 522},
        ParseCase{{"-s", "520", "-s", "512", "in.img", "out.img"}, Action::Copy, 512},
        ParseCase{{"-o", "0x200", "in.img", "out.img"}, Action::Copy, 512, "0x200"},
        ParseCase{{"--offset=$A0", "in.img", "out.img"}, Action::Copy, 512, "$A0"},
        ParseCase{{"--offset", " 12", "in.img", "out.img"}, Action::Copy, 512, " 12"},
        ParseCase{{"-f", "-q", "in.img", "out.img"}, Action::Copy, 512, "0", true, true},
        ParseCase{{"in.img", "out.img", "--force", "--quiet"}, Action::Copy, 512, "0", true, true},
        ParseCase{{"--", "-in.img", "-out.img"},
                  Action::Copy,
                  512,
                  "0",
                  false,
                  false,
                  "-in.img",
                  "-out.img"},
        ParseCase{{"-", "out.img"}, Action::Copy, 512, "0", false, false, "-"},
        ParseCase{{"-r", "3", "--map", "copy.map", "in.img", "out.img"},
                  Action::Copy,
                  512,
                  "0",
                  false,
                  false,
                  "in.img",
                  "out.img",
                  3,
                  "copy.map"},
        ParseCase{{"--no-sparse", "in.img", "out.img"},
                  Action::Copy,
                  512,
                  "0",
                  false,
                  false,
                  "in.img",
                  "out.img",
                  1,
                  "",
                  false},
        ParseCase{{"--retries=100", "-m", "m", "in.img", "out.img"},
                  Action::Copy,
                  512,
                  "0",
                  false,
                  false,
                  "in.img",
                  "out.img",
                  100,
                  "m"},
        ParseCase{{"--report", "r.txt", "in.img", "out.img"},
                  Action::Copy,
                  512,
                  "0",
                  false,
                  false,
                  "in.img",
                  "out.img",
                  1,
                  "",
                  true,
                  "r.txt"},
        ParseCase{{"in.img", "out.img", "--report=-r.txt"},
                  Action::Copy,
                  512,
                  "0",
                  false,
                  false,
                  "in.img",
                  "out.img",
                  1,
                  "",
                  true,
                  "-r.txt"},
        ParseCase{{"--list"}, Action::List}, ParseCase{{"--help", "-x"}, Action::Help},
        ParseCase{{"-h"}, Action::Help}, ParseCase{{"in.img", "--version"}, Action::Version}));

// Every operand after SOURCE is a TARGET, wherever the options stand among them.
TEST(ParseTargets, TakesEveryTargetInOrder) {
    // --fit and -f stand among the operands, and "-c.img" after "--" is taken as a target rather
    // than an option.
    const ImageCommand command =
        ParseImageCommand({"-f", "in.img", "a.img", "--fit", "PhysicalDrive1", "--", "-c.img"});
    ASSERT_EQ(command.action, Action::Copy) << command.error;
    EXPECT_EQ(command.source, "in.img");
    EXPECT_EQ(command.target, "a.img");
    EXPECT_EQ(command.moreTargets, (std::vector<std::string>{"PhysicalDrive1", "-c.img"}));
    EXPECT_TRUE(command.fit);
    EXPECT_TRUE(command.force);
}

struct UsageCase {
    std::vector<std::string> args;  // "@in" and "@out" stand for files of the test's folder
    std::string message;            // part of the explanation on stderr
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

// Every usage error: status 2, the explanation and the usage on stderr, nothing on stdout, and
// the target not created.
TEST_P(UsageErrorTest, ExplainsAndTouchesNothing) {
    const TempDir folder;
    // The source exists with real content, so each error comes from the arguments and not from a
    // missing file.
    const std::string in = folder.WriteFile("in.img", Pattern(4096));
    const std::string out = folder.File("out.img");
    std::vector<std::string> args = GetParam().args;
    for (auto& arg : args) {
        // Replaces only the exact placeholders; any other argument is passed unchanged.
        arg = arg == "@in" ? in : arg == "@out" ? out : arg;
    }

    const auto run = RunImage(args);

    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: varnel-image"), std::string::npos);
    // A usage error must write nothing to stdout, not even a partial completion line.
    EXPECT_EQ(run.out, "");
    // The target path was never created, so parsing failed before anything was opened for writing.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Notes on the cases: only some sector sizes are valid, and 1024 is not among them. An empty value
// after '=' is rejected, as is an option with no value at the end of the line. 0x8000000000000000
// is 2^63, one more than the largest signed 64-bit value. Read counts are accepted from 1 to 100,
// so 0 and 101 fail, as does trailing text such as "2x". --list refuses operands.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    testing::Values(
        UsageCase{{}, "SOURCE and TARGET are missing."}, UsageCase{{"@in"}, "TARGET is missing."},
        UsageCase{{"-x", "@in", "@out"}, "Unknown option \"-x\"."},
        UsageCase{{"--forced", "@in", "@out"}, "Unknown option \"--forced\"."},
        UsageCase{{"-s", "1024", "@in", "@out"}, "'1024' is not a sector size"},
        UsageCase{{"--sector-size=", "@in", "@out"}, "'' is not a sector size"},
        UsageCase{{"@in", "@out", "-s"}, "The option \"-s\" needs a value."},
        UsageCase{{"-o", "12a", "@in", "@out"}, "'12a' is not a valid integer value"},
        UsageCase{{"--offset=", "@in", "@out"}, "'' is not a valid integer value"},
        UsageCase{{"-o", "-1", "@in", "@out"}, "negative"},
        UsageCase{{"-o", "0x8000000000000000", "@in", "@out"}, "is not a valid integer value"},
        UsageCase{{"--list", "@in"}, "--list takes no SOURCE or TARGET."},
        UsageCase{{"-r", "0", "@in", "@out"}, "'0' is not a number of reads"},
        UsageCase{{"--retries=101", "@in", "@out"}, "'101' is not a number of reads"},
        UsageCase{{"-r", "2x", "@in", "@out"}, "'2x' is not a number of reads"},
        UsageCase{{"--map=", "@in", "@out"}, "The map needs a file name."},
        UsageCase{{"--report=", "@in", "@out"}, "The report needs a file name."},
        UsageCase{{"@in", "@out", "--report"}, "The option \"--report\" needs a value."}));

TEST(InformationTest, HelpAndVersionGoToStdout) {
    const auto help = RunImage({"--help"});
    EXPECT_EQ(help.status, kExitComplete);
    // rfind from position 0 returns 0 only when the output begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: varnel-image", 0), 0u);
    EXPECT_EQ(help.err, "");

    const auto version = RunImage({"--version"});
    EXPECT_EQ(version.status, kExitComplete);
    // The version line is compared whole, including its newline.
    EXPECT_EQ(version.out, "varnel-image 1.5.0\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace
