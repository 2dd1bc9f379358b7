// A fault plan of the layer for the scope of one object.
#pragma once

#include <utility>

#include "support/fault_plan.h"
#include "support/scoped_test_hooks.h"

namespace varnel {

class ScopedFaultPlan {
  public:
    explicit ScopedFaultPlan(FaultPlan plan) : hooks_(FaultPlanHooks(std::move(plan))) {}

  private:
    ScopedTestHooks hooks_;
};

}  // namespace varnel
