/*
 * Runs the image command with string streams in place of stdout and stderr and returns the status
 * and both texts. On POSIX, ScopedTestHandler puts a do-nothing handler on a signal for its
 * lifetime and restores the previous handler afterwards. SignalAfterChunks builds an environment
 * whose clock raises a signal on a chosen reading.
 */
#include "cli_fixture.h"

#include <csignal>
#include <memory>
#include <sstream>

using namespace varnel;

namespace varnel::cli_test {

CommandRun RunImage(const std::vector<std::string>& args, const ConsoleEnvironment& environment) {
    std::ostringstream out;
    std::ostringstream err;
    CommandRun run;
    run.status = RunImageCommand(args, out, err, environment);
    run.out = out.str();
    run.err = err.str();
    return run;
}

#ifndef _WIN32
// Catches the signal so that it does not end the test process.
extern "C" void TestHandler(int /*signal*/) {}

ScopedTestHandler::ScopedTestHandler(int signal) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = TestHandler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &previous_);
}

ScopedTestHandler::~ScopedTestHandler() {
    sigaction(signal_, &previous_, nullptr);
}

ConsoleEnvironment SignalAfterChunks(int signal, int chunks) {
    ConsoleEnvironment environment;
    environment.errIsTerminal = true;
    // The counter is shared, so copies of the environment count readings together; reading chunks
    // + 1 raises the signal, and every reading returns the epoch.
    environment.clock = [signal, chunks, readings = std::make_shared<int>(0)] {
        if (++*readings == chunks + 1) {
            std::raise(signal);
        }
        return std::chrono::steady_clock::time_point{};
    };
    return environment;
}
#endif

}  // namespace varnel::cli_test
