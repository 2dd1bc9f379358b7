// The size and media type of a disk from its geometry, and a refused query.
#include "engine/endpoints/disk_geometry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"
#include "support/scoped_device_map.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

// The cases sit on both edges of each range: 1 to 10 floppy, 11 removable, 12 fixed, 13 to 25 Zip
// or other. Anything else, negatives and the int32 extremes included, is undefined.
TEST(MediaTypeText, NamesEveryValue) {
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "Unknown Media Type"}, {1, "Floppy Disk"},      {10, "Floppy Disk"},
        {11, "Removable Drive"},   {12, "Fixed Drive"},     {13, "Zip / Other"},
        {25, "Zip / Other"},       {26, "Undefined"},       {-1, "Undefined"},
        {INT32_MIN, "Undefined"},  {INT32_MAX, "Undefined"}};
    for (const auto& [mediaType, text] : cases) {
        EXPECT_EQ(MediaTypeText(mediaType), text) << mediaType;
    }
}

TEST(DiskGeometry, SizeAndMediaTypeOfADisk) {
    TempDir dir;
    const std::string image = dir.WriteFile("disk.img", "");
    // 3 MiB plus 4096 gives 3149824 bytes, and the size must come back exact, not rounded to a
    // megabyte.
    std::filesystem::resize_file(image, 3 * 1024 * 1024 + 4096);
    // The map makes PhysicalDrive0 open the image, which the geometry calls then report as a fixed
    // drive.
    ScopedDeviceMap map(DisksOnly({image}));
    TFileStream disk("\\\\.\\PhysicalDrive0", fmOpenReadShared);
    EXPECT_EQ(GetDiskSize(disk), 3 * 1024 * 1024 + 4096);
    EXPECT_EQ(GetMediaTypeName(disk), "Fixed Drive");
}

TEST(DiskGeometry, ARefusedQueryRaisesWithThePathAndTheReason) {
    // A plain file opened by its own path is no disk: the driver refuses the query.
    TempDir dir;
    const std::string image = dir.WriteFile("disk.img", "data");
    TFileStream file(image, fmOpenReadShared);
    // The message quotes the path as it was opened and adds the system's text for
    // ERROR_INVALID_FUNCTION.
    const std::string expected = "Cannot read the geometry of \"" + image + "\". " +
                                 SystemErrorText(win::ERROR_INVALID_FUNCTION);
    try {
        GetDiskSize(file);
        FAIL() << "no exception";
    } catch (const EDeviceError& error) {
        EXPECT_EQ(error.Message(), expected);
    }
    // The media-type query is refused the same way as the size query.
    EXPECT_THROW(GetMediaTypeName(file), EDeviceError);
}

}  // namespace
