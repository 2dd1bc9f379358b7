// The test programs' hooks in the layer (platform/test_hooks.h). Each part (a fault plan, a
// SCSI disk stand-in, ...) takes part for the scope of one object; while any does, the layer
// asks them, the newest first, and the first with something to say about a call answers it.
#pragma once

#include <memory>

#include "platform/test_hooks.h"

namespace varnel {

class ScopedTestHooks {
  public:
    explicit ScopedTestHooks(std::shared_ptr<layer::TestHooks> part);
    ~ScopedTestHooks();
    ScopedTestHooks(const ScopedTestHooks&) = delete;
    ScopedTestHooks& operator=(const ScopedTestHooks&) = delete;

  private:
    std::shared_ptr<layer::TestHooks> part_;
};

}  // namespace varnel
