// A program a test helper starts and owns: killed and reaped when the object goes, and killed
// by the kernel when the test program dies first, so that nothing of it outlives the test.
#pragma once

#include <string>
#include <vector>

namespace varnel {

class ChildProcess {
  public:
    // Starts argv[0] (looked up on PATH) with its standard output and error going to
    // `outputFile` and no standard input. Throws std::runtime_error when it cannot start.
    ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // True once the program has ended (it is then reaped).
    bool Ended();
    // Ends it now, if it still runs, and reaps it.
    void Kill();
    // How it ended: its exit status, or -1 when a signal ended it. Meaningful once Ended().
    int ExitCode() const { return exitCode_; }

  private:
    int pid_ = -1;
    int exitCode_ = -1;
};

}  // namespace varnel
