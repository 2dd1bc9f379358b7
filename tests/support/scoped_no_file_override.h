// Takes from this thread, for the scope of one object, the capabilities by which root opens any
// file whatever its mode bits: the thread stays root (its file-system user is 0), but a file
// without rights for it is refused, as a sandbox or a security policy refuses root. Put back
// when the object goes.
#pragma once

#include <string>

namespace varnel {

class ScopedNoFileOverride {
  public:
    // True when the thread runs as root and can give the capabilities up; otherwise why not.
    static bool Available();
    static std::string WhyUnavailable();

    ScopedNoFileOverride();
    ~ScopedNoFileOverride();
    ScopedNoFileOverride(const ScopedNoFileOverride&) = delete;
    ScopedNoFileOverride& operator=(const ScopedNoFileOverride&) = delete;

  private:
    unsigned effective_[2] = {};  // the thread's effective capabilities before
    bool taken_ = false;
};

}  // namespace varnel
