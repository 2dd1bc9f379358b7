// An initramfs for a test's virtual machine: a cpio archive in the "newc" format that the
// kernel unpacks into its first root file system. Archives may be joined end to end; the
// kernel unpacks them in order.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace varnel {

class CpioArchive {
  public:
    // A folder, and the folders above it that are not in the archive yet. Paths are absolute
    // in the guest ("/lib/modules").
    void AddDirectory(const std::string& path);
    // A file with these bytes and permission bits, in a folder added as needed.
    void AddFile(const std::string& path, std::string_view bytes, std::uint32_t permissions);

    // The archive with its closing entry.
    std::string Finish();

  private:
    void AddEntry(const std::string& path, std::uint32_t mode, std::string_view bytes);

    std::string bytes_;
    std::set<std::string> directories_;
    std::uint32_t nextInode_ = 1;
};

}  // namespace varnel
