// The script's output and exit status read from a guest's serial console.
#include "support/vm/guest_console.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

TEST(GuestConsole, OutputAndStatus) {
    // The expected output is the text between the BEGIN line and an END line that starts a line,
    // without its final newline. "hello\nworld\n\n" therefore yields "hello\nworld\n". Runs that
    // are not finished report -1 and empty output.
    const struct {
        const char* name;
        std::string console;
        bool finished;
        int exitCode;
        std::string output;
    } cases[] = {
        {"lines",
         "Linux version\nVARNEL-GUEST-UP\nVARNEL-GUEST-BEGIN\nhello\nworld\n\nVARNEL-GUEST-END 0\n",
         true, 0, "hello\nworld\n"},
        {"no newline at the end", "VARNEL-GUEST-BEGIN\nabc\nVARNEL-GUEST-END 3\n", true, 3, "abc"},
        {"nothing printed", "VARNEL-GUEST-BEGIN\n\nVARNEL-GUEST-END 0\n", true, 0, ""},
        {"a marker inside a line",
         "VARNEL-GUEST-BEGIN\nsay VARNEL-GUEST-END 5\n\nVARNEL-GUEST-END 1\n", true, 1,
         "say VARNEL-GUEST-END 5\n"},
        {"setup failed", "VARNEL-GUEST-UP\nVARNEL-GUEST-SETUP-FAILED\n", false, -1, ""},
        {"cut off", "VARNEL-GUEST-UP\nVARNEL-GUEST-BEGIN\npartial", false, -1, ""},
        {"nothing", "", false, -1, ""},
    };
    for (const auto& c : cases) {
        GuestRun run;
        // ReadGuestConsole fills run in place. The console text is kept whole in every case, even
        // when the run never finished.
        ReadGuestConsole(c.console, run);
        EXPECT_EQ(run.finished, c.finished) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.console, c.console) << c.name;
    }
}

}  // namespace
