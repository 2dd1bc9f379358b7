// Windows: the read-only attribute, which std::filesystem sets when every write permission
// goes.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "support/read_only_file.h"

namespace varnel {

// Removes all three write bits, then checks by opening the file for reading and writing.
// effective_ is true only when that open fails, so it records whether the removal really kept a
// writer out.
ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
    std::error_code error;
    // The error_code overload keeps a failure from throwing; the probe below shows the outcome
    // either way.
    std::filesystem::permissions(path_,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, error);
    std::fstream probe(path_, std::ios::in | std::ios::out | std::ios::binary);
    effective_ = !probe.is_open();
}

// Adds back owner write only, so group and others' write bits stay removed; any failure is ignored
// through the error_code.
ReadOnlyFile::~ReadOnlyFile() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
}

}  // namespace varnel
