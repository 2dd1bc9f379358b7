/*
 * Builds and tears down a loop device over a file served by the bad_sector_fs FUSE program, and
 * rewrites that program's rules file whenever a fault list changes. The constructor writes the
 * image and an empty rules file, spawns the server, waits for its mount to show in
 * /proc/self/mountinfo, attaches the served file to a free loop device with direct I/O, and checks
 * in sysfs that direct I/O took hold. Teardown undoes these steps in reverse: loop detach, then
 * unmount, then server stop. The destructor calls it, and so does a constructor that threw part
 * way, so each step first checks its own state. The bad, discarded and unwritable lists are kept
 * in full and written out together whenever any one of them changes.
 */
#include "support/bad_sector_disk.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/run_command.h"

// The current environment, handed to posix_spawn so that the server inherits it.
extern char** environ;

namespace varnel {

namespace {

#ifdef VARNEL_BAD_SECTOR_FS
// The server program's path, set at build time; empty when the build has no FUSE support, which
// WhyUnavailable reports.
constexpr const char* kFileSystemProgram = VARNEL_BAD_SECTOR_FS;
#else
constexpr const char* kFileSystemProgram = "";
#endif

bool Succeeds(const std::vector<std::string>& argv) {
    return RunCommand(argv).exitCode == 0;
}

// Strips trailing newlines and spaces only, e.g. "/dev/loop3\n" from losetup becomes "/dev/loop3".
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool IsMountPoint(const std::string& path) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        // The fifth field of a mountinfo line is the mount point; it must equal `path` exactly.
        if (fields >> id >> parent >> device >> root >> mountPoint && mountPoint == path) {
            return true;
        }
    }
    return false;
}

// Waits up to `limit` for the process to end; true when it ended (and was reaped).
bool Reaped(pid_t pid, std::chrono::milliseconds limit) {
    // Polls every 20 ms instead of blocking, so a server that never exits cannot hang the test.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // An error other than EINTR, such as having no such child, also counts as ended, so
        // callers stop waiting on it.
        if (ended == pid || (ended < 0 && errno != EINTR)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

bool BadSectorDisk::Available() {
    return WhyUnavailable().empty();
}

std::string BadSectorDisk::WhyUnavailable() {
    // Checked once per process and cached; an empty string means every requirement is met.
    static const std::string why = []() -> std::string {
        if (std::string_view(kFileSystemProgram).empty()) {
            return "built without libfuse3 (no bad_sector_fs)";
        }
        if (::geteuid() != 0) {
            return "the bad-sector disk needs root";
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            return "no /dev/fuse";
        }
        if (::access("/dev/loop-control", F_OK) != 0) {
            return "no /dev/loop-control";
        }
        // Each tool is looked up through the shell's `command -v`, and the first one missing is
        // named.
        for (const char* tool : {"losetup", "fusermount3", "umount"}) {
            if (!Succeeds({"sh", "-c", std::string("command -v ") + tool})) {
                return std::string("the tool ") + tool + " is missing";
            }
        }
        return "";
    }();
    return why;
}

// Members are built in declaration order, so dir_ exists before the paths inside it are formed.
BadSectorDisk::BadSectorDisk(const std::string& content)
    : image_(dir_.File("disk.img")),
      rules_(dir_.File("rules")),
      mountPoint_(dir_.File("mnt")),
      served_(mountPoint_ + "/disk"),
      size_(static_cast<std::int64_t>(content.size())) {
    // Only whole sectors are accepted: 1024 bytes is accepted, while 1000 or 0 bytes throws before
    // anything is created.
    if (content.empty() || content.size() % 512 != 0) {
        throw std::invalid_argument("a bad-sector disk holds whole 512-byte sectors");
    }
    try {
        dir_.WriteFile("disk.img", content);
        WriteRules();
        std::filesystem::create_directory(mountPoint_);
        StartServer();
        // `--show` makes losetup print the node it picked with `-f`, and the 512-byte sector size
        // makes one O_DIRECT sector read reach the server as one 512-byte read.
        const CommandResult attached = RunCommand(
            {"losetup", "--direct-io=on", "--sector-size", "512", "-f", "--show", served_});
        const std::string node = Trimmed(attached.output);
        if (attached.exitCode != 0 || !std::string_view(node).starts_with("/dev/loop")) {
            throw std::runtime_error("losetup failed on " + served_);
        }
        // node_ is set only after the check, so Teardown never detaches a node that was not
        // attached here.
        node_ = node;
        std::string directIo;
        // The sysfs dio flag reads "1" only when the loop device really bypasses the page cache
        // for its backing file.
        std::ifstream("/sys/block/" + Name() + "/loop/dio") >> directIo;
        if (directIo != "1") {
            throw std::runtime_error(node_ + " reads its backing file without direct I/O");
        }
    } catch (...) {
        // Undoes whatever was set up before the failure, then rethrows the original exception.
        Teardown();
        throw;
    }
}

BadSectorDisk::~BadSectorDisk() {
    Teardown();
}

std::string BadSectorDisk::Name() const {
    // "/dev/loop3" gives "loop3"; with node_ empty, rfind yields npos, npos + 1 wraps to 0, and
    // the result is "".
    return node_.substr(node_.rfind('/') + 1);
}

void BadSectorDisk::SetBadRanges(const std::vector<BadRange>& ranges) {
    bad_ = ranges;
    WriteRules();
}

void BadSectorDisk::SetDiscardedWrites(const std::vector<DiscardRange>& ranges) {
    discarded_ = ranges;
    WriteRules();
}

void BadSectorDisk::SetUnwritable(const std::vector<UnwritableRange>& ranges) {
    unwritable_ = ranges;
    WriteRules();
}

void BadSectorDisk::Disconnect() {
    // One bad range over the whole disk that fails every read at once with ENODEV; it replaces any
    // earlier bad ranges.
    SetBadRanges({BadRange{0, size_, -1, 0, ENODEV}});
}

void BadSectorDisk::KillServer() {
    // server_ is reset to -1 so that StopServer in Teardown skips it; mounted_ stays set, so the
    // dead mount is still unmounted.
    if (server_ > 0) {
        ::kill(server_, SIGKILL);
        Reaped(server_, std::chrono::seconds(10));
        server_ = -1;
    }
}

void BadSectorDisk::TruncateImage(std::int64_t size) {
    std::filesystem::resize_file(image_, static_cast<std::uintmax_t>(size));
}

// Each rule line follows the text format bad_sector_fs parses, e.g. "bad 20480 512 fails=-1
// delay=0 errno=5".
void BadSectorDisk::WriteRules() {
    std::ostringstream text;
    for (const BadRange& range : bad_) {
        text << "bad " << range.start << ' ' << range.length << " fails=" << range.fails
             << " delay=" << range.delayMs << " errno=" << range.error << '\n';
    }
    for (const DiscardRange& range : discarded_) {
        text << "discard " << range.start << ' ' << range.length << '\n';
    }
    for (const UnwritableRange& range : unwritable_) {
        text << "unwritable " << range.start << ' ' << range.length << " errno=" << range.error
             << '\n';
    }
    // The server reads the rules at any moment: it sees the old list or the new one, whole.
    const std::string next = dir_.WriteFile("rules.next", text.str());
    // The rename replaces the rules file in a single step within the same folder, so no reader
    // sees a half-written file.
    std::filesystem::rename(next, rules_);
    if (!node_.empty()) {
        // BLKFLSBUF drops the loop device's cached pages, so a later buffered read reaches the
        // server and meets the new rules.
        const int fd = ::open(node_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::ioctl(fd, BLKFLSBUF, 0);
            ::close(fd);
        }
    }
}

void BadSectorDisk::StartServer() {
    const std::string log = dir_.File("server.log");
    std::vector<std::string> argv{
        kFileSystemProgram, image_, rules_, mountPoint_, "-f", "-o", "fsname=varnel-bad-sector"};
    // The char pointers point into the strings of argv, which stays alive until posix_spawn has
    // returned.
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // stderr goes to the same log as stdout, so a failed mount's message can go into the exception
    // text.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error(std::string("cannot start ") + kFileSystemProgram);
    }
    server_ = pid;
    // Gives the mount about 5 seconds, 200 tries of 25 ms each, and stops early if the server has
    // already exited.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (IsMountPoint(mountPoint_)) {
            mounted_ = true;
            return;
        }
        // A zero limit makes Reaped check once without waiting.
        if (Reaped(server_, std::chrono::milliseconds(0))) {
            server_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Reached on a timeout or after an early exit; a server still running is stopped later by the
    // constructor's Teardown.
    throw std::runtime_error("bad_sector_fs did not mount " + mountPoint_ + ": " +
                             ReadWholeFile(log));
}

void BadSectorDisk::StopServer() {
    if (server_ > 0) {
        // An unmounted server ends on its own; one that does not is ended.
        if (!Reaped(server_, std::chrono::seconds(5))) {
            ::kill(server_, SIGKILL);
            Reaped(server_, std::chrono::seconds(10));
        }
        server_ = -1;
    }
}

void BadSectorDisk::Teardown() {
    // The loop device is detached first because it holds the served file open, which would keep
    // the FUSE mount busy.
    if (!node_.empty()) {
        Succeeds({"losetup", "-d", node_});
        node_.clear();
    }
    if (mounted_) {
        bool unmounted = false;
        // Tries to unmount up to 20 times, 100 ms apart, while the mount is still busy.
        for (int attempt = 0; attempt < 20 && !unmounted; ++attempt) {
            unmounted = Succeeds({"fusermount3", "-u", mountPoint_});
            if (!unmounted) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (!unmounted) {
            // Still busy: detach it so that removing the folder cannot reach into it.
            Succeeds({"umount", "-l", mountPoint_});
        }
        mounted_ = false;
    }
    // Unmounting normally ends the server, so StopServer first waits for that before it kills.
    StopServer();
}

}  // namespace varnel
