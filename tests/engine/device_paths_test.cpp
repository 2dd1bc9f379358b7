// The path forms of disks and volumes and the tests that tell them apart.
#include "engine/endpoints/device_paths.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

// One row per input text, giving the expected answer of each of the five checks, so a row shows at
// a glance which forms a text matches and which it does not.
struct PathCase {
    const char* text;
    bool diskName;
    bool bareDrive;
    bool physicalDiskPath;
    bool devicePath;
    const char* volumeLetter;
};

// Lets gtest label each parameterised run by its quoted text alone, instead of printing the
// struct's raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class DevicePaths : public ::testing::TestWithParam<PathCase> {
  protected:
    // InitDeviceNames overwrites both members, so every case runs against the same drive stem and
    // device prefix.
    void SetUp() override { InitDeviceNames(driveStem, devicePrefix); }
    std::string driveStem;
    std::string devicePrefix;
};

TEST_P(DevicePaths, TellTheFormsApart) {
    const PathCase& c = GetParam();
    EXPECT_EQ(IsDiskName(c.text, driveStem), c.diskName);
    EXPECT_EQ(IsBareDrive(c.text), c.bareDrive);
    EXPECT_EQ(IsPhysicalDiskPath(c.text, driveStem), c.physicalDiskPath);
    EXPECT_EQ(IsDevicePath(c.text, devicePrefix), c.devicePath);
    // In the rows below, the expected letter is the fifth character (index 4) of the text, and
    // empty when the text has four characters or fewer: for "D:\img\disk.img" that is 'm', and for
    // "\\server\..." it is 'r'.
    EXPECT_EQ(VolumeLetterOf(c.text), c.volumeLetter);
}

// The rows show that IsDiskName needs the stem in its exact case, IsPhysicalDiskPath looks only at
// characters 5 to 17 (so "//./PhysicalDrive1" passes), IsDevicePath needs the backslash prefix,
// and IsBareDrive takes only a letter and a colon.
INSTANTIATE_TEST_SUITE_P(
    Forms, DevicePaths,
    ::testing::Values(PathCase{"PhysicalDrive12", true, false, false, false, "i"},
                      PathCase{"physicalDrive12", false, false, false, false, "i"},
                      PathCase{"PHYSICALDRIVE12", false, false, false, false, "I"},
                      PathCase{"PhysicalDriv", false, false, false, false, "i"},  // too short
                      PathCase{"\\\\.\\PhysicalDrive12", false, false, true, true, "P"},
                      PathCase{"\\\\.\\PhysicalDrive", false, false, true, true,
                               "P"},  // 17 characters
                      PathCase{"//./PhysicalDrive1", false, false, true, false, "P"},
                      PathCase{"\\\\.\\C:", false, false, false, true, "C"},
                      PathCase{"\\\\.\\CdRom0", false, false, false, true, "C"},
                      PathCase{"\\\\.\\", false, false, false, true, ""},
                      PathCase{"\\\\.", false, false, false, false, ""},
                      PathCase{"D:", false, true, false, false, ""},
                      PathCase{"d:", false, true, false, false, ""},
                      PathCase{"D:\\", false, false, false, false, ""},
                      PathCase{"d", false, false, false, false, ""},
                      PathCase{"DD:", false, false, false, false, ""},
                      PathCase{"", false, false, false, false, ""},
                      PathCase{"D:\\img\\disk.img", false, false, false, false, "m"},
                      PathCase{"\\\\server\\share\\disk.img", false, false, false, false, "r"},
                      PathCase{"\\\\?\\D:\\disk.img", false, false, false, false, "D"}));

TEST(DevicePathNames, AreFixedAndBuildTheDevicePaths) {
    std::string driveStem = "x";
    std::string devicePrefix = "y";
    // The "x" and "y" show that the call replaces what the strings held rather than adding to
    // them.
    InitDeviceNames(driveStem, devicePrefix);
    EXPECT_EQ(driveStem, "PhysicalDrive");
    EXPECT_EQ(devicePrefix, "\\\\.\\");
    EXPECT_EQ(DiskNameToPath("PhysicalDrive2", devicePrefix), "\\\\.\\PhysicalDrive2");
    EXPECT_EQ(BareDriveToPath("D:", devicePrefix), "\\\\.\\D:");
}

}  // namespace
