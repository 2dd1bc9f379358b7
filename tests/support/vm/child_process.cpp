/*
 * Starts a program in a forked child with its output sent to a file, and keeps its pid so that
 * Ended can poll it without blocking and Kill can end and reap it; the destructor calls Kill. Once
 * the child is reaped, pid_ is -1 and both methods return at once.
 */
#include "support/vm/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace varnel {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile) {
    if (argv.empty()) {
        throw std::runtime_error("no program to start");
    }
    // Everything the child needs is made before the fork: after it, in a program with threads,
    // only async-signal-safe calls may run.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // Opened in the parent so that a failure throws before any fork; O_CLOEXEC keeps this
    // descriptor out of the program, while the dup2 copies on descriptors 1 and 2 stay open.
    const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        throw std::runtime_error("cannot create " + outputFile);
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Compares against the pid taken before the fork: if the parent is already gone, the death
        // signal would never come.
        if (::getppid() != parent) {
            ::_exit(127);  // the test program died before the line above
        }
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(output);
    if (pid_ < 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    Kill();
}

bool ChildProcess::Ended() {
    if (pid_ < 0) {
        return true;
    }
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped == 0) {
        return false;
    }
    // A failed waitpid also counts as an end, with exit code -1, so the object stops tracking the
    // pid.
    exitCode_ = reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return true;
}

void ChildProcess::Kill() {
    if (pid_ < 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitCode_ = -1;
    pid_ = -1;
}

}  // namespace varnel
