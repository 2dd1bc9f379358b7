// A small tmpfs of a test's own, mounted in a temporary folder: a file system that fills up.
// Unmounted when the object goes, also when the test failed. Needs root:
//     if (!ScopedTmpfs::Available()) GTEST_SKIP() << ScopedTmpfs::WhyUnavailable();
#pragma once

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

namespace varnel {

class ScopedTmpfs {
  public:
    static bool Available();
    static std::string WhyUnavailable();

    explicit ScopedTmpfs(std::int64_t sizeBytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    // Makes room: the file system takes `sizeBytes` from now on, its files kept.
    void Resize(std::int64_t sizeBytes);

    std::string File(const std::string& name) const { return mountPoint_ + "/" + name; }

  private:
    TempDir dir_;
    std::string mountPoint_;
    bool mounted_ = false;
};

}  // namespace varnel
