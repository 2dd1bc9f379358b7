/*
 * Builds the inputs of the discovery tests. MakeFileSystemImage creates or empties a file, sets
 * its size with resize_file and, when a tool is given, runs the tool on it. Volume fills a
 * VolumeEntry from its arguments.
 */
#include "discovery_fixture.h"

#include <filesystem>
#include <fstream>

#include "support/run_command.h"

using namespace varnel;

namespace varnel::discovery_test {

bool MakeFileSystemImage(const std::string& path, std::int64_t bytes,
                         std::vector<std::string> mkfs) {
    // Opening with trunc creates the file or empties an existing one, so the image never keeps
    // earlier contents.
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(bytes), error);
    if (error) {
        return false;
    }
    if (mkfs.empty()) {
        return true;
    }
    // The path goes after the tool's own options, so {"mkfs.vfat", "-n", "DATA"} runs as mkfs.vfat
    // -n DATA followed by the path.
    mkfs.push_back(path);
    return RunCommand(mkfs).exitCode == 0;
}

win::VolumeEntry Volume(char letter, const std::string& node, win::UINT driveType,
                        std::int32_t diskNumber, const std::string& mountPoint) {
    win::VolumeEntry volume;
    volume.letter = letter;
    volume.node = node;
    volume.mountPoint = mountPoint;
    volume.driveType = driveType;
    volume.diskNumber = diskNumber;
    return volume;
}

}  // namespace varnel::discovery_test
