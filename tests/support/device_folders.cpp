/*
 * Builds a fake sys, proc and dev tree inside a temporary folder, so that code which reads devices
 * through win::DeviceRoots sees disks, partitions, mounts and swaps chosen by a test. The
 * constructor lays out the folders, an empty mountinfo and a swaps header line. AddDisk and
 * AddPartition write sysfs attribute files, link a "sys/dev/block" entry by device numbers to the
 * device's folder, and create a node file under dev. Mount and Swap append lines in the formats of
 * mountinfo and swaps. Disks and Roots hand the tree's paths to the code under test.
 */
#include "support/device_folders.h"

#include <filesystem>
#include <fstream>

namespace varnel {

namespace fs = std::filesystem;

DeviceFolders::DeviceFolders() {
    fs::create_directories(dir_.File("sys/block"));
    fs::create_directories(dir_.File("sys/dev/block"));
    fs::create_directories(dir_.File("proc/self"));
    fs::create_directories(dir_.File("dev"));
    Put("proc/self/mountinfo", "");
    Put("proc/swaps", "Filename\tType\tSize\tUsed\tPriority\n");
}

win::DeviceRoots DeviceFolders::Roots() const {
    return {dir_.File("sys"), dir_.File("proc"), dir_.File("dev")};
}

std::string DeviceFolders::Node(const std::string& name) const {
    return dir_.File("dev/" + name);
}

void DeviceFolders::AddDisk(const std::string& name, std::int64_t sizeBytes,
                            const std::string& numbers, const std::string& model,
                            const std::string& serial) {
    const std::string folder = "sys/block/" + name;
    // The size is written in 512-byte sectors: 1 MiB gives 2048.
    Put(folder + "/size", std::to_string(sizeBytes / 512) + "\n");
    Put(folder + "/removable", "1\n");
    if (!model.empty()) {
        Put(folder + "/device/model", model + "\n");
    }
    if (!serial.empty()) {
        Put(folder + "/device/serial", serial + "\n");
    }
    // The relative target leads from sys/dev/block to sys/block/<name>, which is how the numbers
    // resolve to the disk.
    fs::create_symlink("../../block/" + name, dir_.File("sys/dev/block/" + numbers));
    std::ofstream(Node(name)).close();
    // The node file is stretched to the disk's size without writing any data.
    fs::resize_file(Node(name), static_cast<std::uintmax_t>(sizeBytes));
}

void DeviceFolders::AddPartition(const std::string& disk, const std::string& name,
                                 const std::string& numbers, std::int64_t startSector,
                                 std::int64_t sectors) {
    const std::string folder = "sys/block/" + disk + "/" + name;
    Put(folder + "/partition", "1\n");
    Put(folder + "/start", std::to_string(startSector) + "\n");
    Put(folder + "/size", std::to_string(sectors) + "\n");
    // A partition's link points into its disk's folder, at sys/block/<disk>/<name>.
    fs::create_symlink("../../block/" + disk + "/" + name, dir_.File("sys/dev/block/" + numbers));
    std::ofstream(Node(name)).close();
}

void DeviceFolders::Mount(const std::string& name, const std::string& numbers,
                          const std::string& mountPoint, const std::string& fsType) {
    ++mounts_;
    // Mount ids start at 21 with parent 1, and the nth call adds "shared:n". The fields follow the
    // mountinfo order: id, parent, numbers, root "/", mount point, options, separator, type,
    // source node.
    Append("proc/self/mountinfo", std::to_string(20 + mounts_) + " 1 " + numbers + " / " +
                                      mountPoint +
                                      " rw,relatime shared:" + std::to_string(mounts_) + " - " +
                                      fsType + " " + Node(name) + " rw");
}

void DeviceFolders::Swap(const std::string& path, bool partition) {
    Append("proc/swaps", path + (partition ? "\tpartition" : "\tfile") + "\t1024\t0\t-2");
}

void DeviceFolders::Program(const std::string& path) {
    // The link is created fresh each time, so a second call throws because proc/self/exe already
    // exists.
    fs::create_symlink(path, dir_.File("proc/self/exe"));
}

win::DeviceMap DeviceFolders::Disks(const std::vector<std::string>& names) const {
    win::DeviceMap map;
    for (const std::string& name : names) {
        map.disks.push_back({Node(name), name, true});
    }
    map.roots = Roots();
    return map;
}

void DeviceFolders::Put(const std::string& path, const std::string& text) const {
    // Put creates any missing parent folders, while Append expects its file to exist already.
    fs::create_directories(fs::path(dir_.File(path)).parent_path());
    std::ofstream(dir_.File(path)) << text;
}

void DeviceFolders::Append(const std::string& path, const std::string& line) const {
    std::ofstream(dir_.File(path), std::ios::app) << line << "\n";
}

}  // namespace varnel
