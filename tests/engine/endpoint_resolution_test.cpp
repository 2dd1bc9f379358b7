// What a name given as a source or target is taken for, worked out once: the kind, the size,
// and for a new image file that it is made anew, whatever the name looks like.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/endpoints/endpoint.h"
#include "engine/errors.h"
#include "engine/job/imaging_job.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/loop_device.h"
#include "support/scoped_test_hooks.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

constexpr std::int64_t kDiskBytes = 8 << 20;
constexpr std::int64_t kPartitionBytes = 4 << 20;

// A folder with an image file, a FIFO and a partitioned loop disk of the test's own.
struct Names {
    TempDir folder;
    std::string image = folder.WriteFile("image.img", Pattern(3000));
    std::string fifo = folder.File("fifo");
    std::optional<LoopDevice> disk;

    Names() {
        ::mkfifo(fifo.c_str(), 0600);
        if (LoopDevice::Available()) {
            LoopDeviceOptions options;
            options.sizeBytes = kDiskBytes;
            options.partitionTable = "label: dos\nstart=2048, size=8192, type=83\n";
            disk.emplace(options);
        }
    }
};

// Counts the handles the layer opens.
class OpenCounter final : public layer::TestHooks {
  public:
    void Opened(const layer::HookedHandle&) override { ++opens; }
    std::atomic<int> opens{0};
};

struct TargetCase {
    const char* name;
    std::function<std::string(const Names&)> path;
    bool createFile;
    EndpointKind kind;
    std::int64_t size;
    int opens;  // what resolving it opens
    bool needsLoop = false;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class TargetResolution : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetResolution, TakesTheNameForWhatItIs) {
    const TargetCase& c = GetParam();
    if (c.needsLoop && !LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    const Names names;
    const std::string path = c.path(names);
    const auto counter = std::make_shared<OpenCounter>();
    const ScopedTestHooks counting(counter);
    const Endpoint target = ResolveTarget(path, {.createFile = c.createFile});
    EXPECT_EQ(counter->opens, c.opens);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.size, c.size);
    EXPECT_EQ(target.name, path);
    // Only a file is ever made anew; what the name led to before keeps its bytes otherwise.
    if (c.kind == EndpointKind::NewImageFile) {
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
    } else if (path == names.image) {
        EXPECT_EQ(ReadWholeFile(path), Pattern(3000));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, TargetResolution,
    testing::Values(
        TargetCase{"ExistingFile", [](const Names& n) { return n.image; }, false,
                   EndpointKind::ImageFile, 3000, 1},
        // Opened to learn what it is (and that it is not the source), then made anew.
        TargetCase{"FileMadeAnew", [](const Names& n) { return n.image; }, true,
                   EndpointKind::NewImageFile, 0, 2},
        TargetCase{"NewFile", [](const Names& n) { return n.folder.File("new.img"); }, true,
                   EndpointKind::NewImageFile, 0, 1},
        TargetCase{"LoopDisk", [](const Names& n) { return n.disk->Node(); }, true,
                   EndpointKind::Disk, kDiskBytes, 1, true},
        TargetCase{"LoopPartition", [](const Names& n) { return n.disk->PartitionNode(1); }, true,
                   EndpointKind::Volume, kPartitionBytes, 1, true},
        TargetCase{"CharacterDevice", [](const Names&) { return std::string("/dev/null"); }, true,
                   EndpointKind::CharacterDevice, 0, 1},
        // The standard output is open already.
        TargetCase{"StandardOutput", [](const Names&) { return std::string("-"); }, true,
                   EndpointKind::StandardOutput, 0, 0},
        TargetCase{"Fifo", [](const Names& n) { return n.fifo; }, true, EndpointKind::Pipe, 0, 1}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST(TargetResolution, AMissingTargetThatIsNotToBeMadeIsRefused) {
    const TempDir folder;
    EXPECT_THROW(ResolveTarget(folder.File("missing.img"), {}), EFOpenError);
}

TEST(SourceResolution, DisksAndPartitionsByTheirSystemNames) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    const Names names;
    const Endpoint disk = ResolveSource(names.disk->Node());
    EXPECT_EQ(disk.kind, EndpointKind::Disk);
    EXPECT_EQ(disk.size, kDiskBytes);
    EXPECT_EQ(disk.deviceSectorSize, 512);
    const Endpoint partition = ResolveSource(names.disk->PartitionNode(1));
    EXPECT_EQ(partition.kind, EndpointKind::Volume);
    EXPECT_EQ(partition.size, kPartitionBytes);
    const Endpoint file = ResolveSource(names.image);
    EXPECT_EQ(file.kind, EndpointKind::ImageFile);
    EXPECT_EQ(file.size, 3000);
    EXPECT_THROW(ResolveSource(names.fifo), EFOpenError);
}

// A disk named by its system name, as the command line names it (a file named there is made
// anew), is asked about, and claimed for the whole copy: another exclusive open fails while
// the copy runs.
TEST(TargetResolution, ADiskNamedAsAFileIsClaimedForTheWholeCopy) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    LoopDeviceOptions options;
    options.sizeBytes = kDiskBytes;
    const LoopDevice disk(options);
    const TempDir folder;
    const std::string image = Pattern(2 << 20);
    FakeWindow window;
    window.inputs.SourcePath = window.inputs.SourceFieldText = folder.WriteFile("a.img", image);
    window.inputs.TargetPath = window.inputs.TargetFieldText = disk.Node();
    window.inputs.TargetIsFile = true;
    window.answers = {true};
    int refusedWhileCopying = 0;
    window.onProcessMessages = [&](int) {
        const int fd = ::open(disk.Node().c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        } else if (errno == EBUSY) {
            ++refusedWhileCopying;
        }
    };
    const JobOutcome outcome = RunImagingJob(window);
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::Copied);
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(refusedWhileCopying, window.processCount);
    EXPECT_GT(window.processCount, 0);
    EXPECT_EQ(ReadWholeFile(disk.Node()).substr(0, image.size()), image);
}

}  // namespace
