// Opening and measuring one endpoint: files, and disks and volumes that the map points at
// plain files.
#include "engine/endpoints/endpoint_size.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "support/read_only_file.h"
#include "support/scoped_device_map.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

namespace fs = std::filesystem;

// The process's open descriptors; under Windows the layer's handles are the system's, which
// this count does not see, so it stays 0 there.
std::size_t OpenDescriptors() {
#ifdef _WIN32
    // Both counts are zero, so the descriptor check in the geometry test passes without measuring
    // anything here.
    return 0;
#else
    // The iterator's own descriptor is counted too, but it is counted in every call, so
    // before-and-after comparisons stay even.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
#endif
}

// A temporary folder that is also the current directory, with PhysicalDrive0 and volume C
// pointing at files of their own, and a file physicaldrive0 whose name only looks like a disk.
class EndpointSize : public ::testing::Test {
  protected:
    // The decoy "physicaldrive0" is lower case, so it is measured as a plain file of 7 bytes, not
    // as disk 0.
    void SetUp() override {
        disk = dir.WriteFile("disk.img", std::string(5000, 'd'));
        volume = dir.WriteFile("volume.img", std::string(3000, 'v'));
        dir.WriteFile("physicaldrive0", std::string(7, 'f'));
        map.emplace(DisksWithVolume({disk}, 'C', volume));
    }

    TempDir dir;
    // Declared after dir and before here, and members start in declaration order. The folder
    // therefore exists before it becomes the current directory, and here reads it afterwards;
    // moving this line would break both.
    ScopedCurrentDir inside{dir.Path()};
    std::string here = fs::current_path().string();
    std::string disk;
    std::string volume;
    std::optional<ScopedDeviceMap> map;
};

struct SizeCase {
    const char* path;
    EndpointRole role;
    std::int64_t size;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.path << (c.role == EndpointRole::Source ? " as source" : " as target");
}

// Each parameter reuses the fixture's folder, files and map.
class EndpointSizes : public EndpointSize, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(EndpointSizes, FollowTheFormOfThePath) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(GetEndpointSize(c.path, false, c.role), c.size);
}

// The expected sizes are the byte counts of the backing files: 5000 for disk 0 and 3000 for volume
// C, whichever form names them and in either role. The lower-case name and "disk.img" are files in
// the current directory.
INSTANTIATE_TEST_SUITE_P(
    Forms, EndpointSizes,
    ::testing::Values(SizeCase{"\\\\.\\PhysicalDrive0", EndpointRole::Source, 5000},
                      SizeCase{"\\\\.\\PhysicalDrive0", EndpointRole::Target, 5000},
                      SizeCase{"PhysicalDrive0", EndpointRole::Source, 5000},
                      SizeCase{"\\\\.\\C:", EndpointRole::Source, 3000},
                      SizeCase{"\\\\.\\C:", EndpointRole::Target, 3000},
                      SizeCase{"C:", EndpointRole::Source, 3000},
                      SizeCase{"physicaldrive0", EndpointRole::Source, 7},
                      SizeCase{"disk.img", EndpointRole::Source, 5000}));

// With create set, an existing file is cut to zero bytes but kept, and a relative name is made in
// the current directory.
TEST_F(EndpointSize, ACreatedTargetIsEmptiedAndMeasuresZero) {
    const std::string target = dir.WriteFile("target.img", "old image data");
    EXPECT_EQ(GetEndpointSize(target, true, EndpointRole::Target), 0);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(GetEndpointSize("new.img", true, EndpointRole::Target), 0);
    EXPECT_TRUE(fs::exists(here + "/new.img"));
}

TEST_F(EndpointSize, AReadOnlySourceMeasuresAndAReadOnlyTargetIsRefused) {
    const std::string image = dir.WriteFile("readonly.img", std::string(1024, 'r'));
    ReadOnlyFile readOnly(image);
    // Skipped rather than failed when the file system or the user leaves the file writable.
    if (!readOnly.Effective()) {
        GTEST_SKIP() << "the file system cannot make a file read-only for this user";
    }
    EXPECT_EQ(GetEndpointSize(image, false, EndpointRole::Source), 1024);
    try {
        // Opened by a relative name, yet the message quotes the full path, and the reason is the
        // system's text for ERROR_ACCESS_DENIED.
        GetEndpointSize("readonly.img", false, EndpointRole::Target);
        FAIL() << "no exception";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), "Cannot open file \"" + image + "\". " +
                                       SystemErrorText(win::ERROR_ACCESS_DENIED));
    }
}

TEST_F(EndpointSize, ErrorsNameTheFullPathAndTheReasonWithoutItsFullStop) {
    struct Case {
        const char* path;
        bool create;
        std::string message;
    };
    // The full path in the system's own form; the reasons in the layer's words for the codes.
    const auto full = [&](const std::string& relative) {
        // Builds the full path with the system's own separators, as the messages quote it.
        return fs::path(here + "/" + relative).make_preferred().string();
    };
    const std::string missing = SystemErrorText(win::ERROR_FILE_NOT_FOUND);
#ifdef _WIN32
    const std::string missingFolder = SystemErrorText(win::ERROR_PATH_NOT_FOUND);
#else
    const std::string missingFolder = missing;
#endif
    const std::vector<Case> cases = {
        {"missing.img", false, "Cannot open file \"" + full("missing.img") + "\". " + missing},
        {"no/such/folder/new.img", true,
         "Cannot create file \"" + full("no/such/folder/new.img") + "\". " + missingFolder},
        {"PhysicalDrive1", false, "Cannot open file \"\\\\.\\PhysicalDrive1\". " + missing},
        {"E:", false, "Cannot open file \"\\\\.\\E:\". " + missing},
    };
    for (const Case& c : cases) {
        try {
            GetEndpointSize(c.path, c.create, EndpointRole::Source);
            ADD_FAILURE() << c.path << ": no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message);
            // Only the create case raises EFCreateError; the others raise the open error, and all
            // are caught through the shared Exception base.
            EXPECT_EQ(dynamic_cast<const EFCreateError*>(&error) != nullptr, c.create) << c.path;
        }
    }
}

TEST_F(EndpointSize, AFileNamedLikeADiskPathRaisesForItsGeometryAndIsClosed) {
    // Characters 5 to 17 spell PhysicalDrive, so the file is measured as a disk; a plain file
    // has no geometry, which is reported instead of ending the program.
    fs::create_directory("abc");
    dir.WriteFile("abc/PhysicalDrive0", "data");
    // Taken before the call and compared after the raise, so the file opened for measuring must be
    // closed on the error path as well.
    const std::size_t before = OpenDescriptors();
    try {
        GetEndpointSize("abc/PhysicalDrive0", false, EndpointRole::Source);
        FAIL() << "no exception";
    } catch (const EDeviceError& error) {
        // The relative name appears as a full path, with the same ERROR_INVALID_FUNCTION reason a
        // real refused geometry query gives.
        EXPECT_EQ(error.Message(),
                  "Cannot read the geometry of \"" +
                      fs::path(here + "/abc/PhysicalDrive0").make_preferred().string() + "\". " +
                      SystemErrorText(win::ERROR_INVALID_FUNCTION));
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(IsDeviceEndpoint, DisksAndVolumesInEveryFormButNotFiles) {
    // A device endpoint is a disk or a volume in full or bare form; lower-case disk names, files
    // under a drive letter and the empty string are not.
    const std::vector<std::pair<std::string, bool>> cases = {{"\\\\.\\PhysicalDrive0", true},
                                                             {"PhysicalDrive3", true},
                                                             {"\\\\.\\D:", true},
                                                             {"D:", true},
                                                             {"/tmp/disk.img", false},
                                                             {"physicaldrive1", false},
                                                             {"D:\\disk.img", false},
                                                             {"", false}};
    for (const auto& [path, device] : cases) {
        EXPECT_EQ(IsDeviceEndpoint(path), device) << path;
    }
}

}  // namespace
