// The fault plan's verdicts on the layer's reads, writes and flushes.
#include "support/fault_plan.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace varnel {
namespace {

using layer::HookedHandle;
using layer::TransferVerdict;
using win::DWORD;

// A call from `position` that reaches a fault beginning at `begin`: it fails when it starts at
// or past that byte or may not be cut short (true, `verdict` says so); otherwise it may move
// only the bytes before it, the nearest fault counting.
bool Meet(TransferVerdict& verdict, std::int64_t position, std::int64_t begin, bool cutShort,
          DWORD error) {
    if (position >= begin || !cutShort) {
        verdict = TransferVerdict{true, 0, error};
        return true;
    }
    const auto before = static_cast<DWORD>(begin - position);
    if (before < verdict.allowed) {
        verdict.allowed = before;
        verdict.error = error;
    }
    return false;
}

class PlanHooks final : public layer::TestHooks {
  public:
    explicit PlanHooks(FaultPlan plan)
        : plan_(std::move(plan)), readFailures_(plan_.badReads.size(), 0) {}

    TransferVerdict Read(const HookedHandle& handle, std::int64_t position, DWORD count) override {
        if (plan_.readDelay.count() > 0 && plan_.slowPath == handle.path) {
            std::this_thread::sleep_for(plan_.readDelay);
        }
        TransferVerdict verdict{false, count};
        const std::int64_t end = position + static_cast<std::int64_t>(count);
        for (std::size_t i = 0; i < plan_.badReads.size(); ++i) {
            const FaultPlan::BadRange& range = plan_.badReads[i];
            if (range.path != handle.path || range.begin >= range.end || end <= range.begin ||
                position >= range.end || Healed(i)) {
                continue;
            }
            if (Meet(verdict, position, range.begin, range.shortRead, range.error)) {
                return verdict;
            }
        }
        return verdict;
    }

    TransferVerdict Write(const HookedHandle& handle, std::int64_t position, DWORD count) override {
        TransferVerdict verdict{false, count};
        const std::int64_t end = position + static_cast<std::int64_t>(count);
        for (const FaultPlan::WriteFault& fault : plan_.badWrites) {
            if (fault.path != handle.path || end <= fault.offset) {
                continue;
            }
            if (Meet(verdict, position, fault.offset, fault.shortWrite, fault.error)) {
                return verdict;
            }
        }
        Lose(verdict, handle, position);
        return verdict;
    }

    DWORD Flush(const HookedHandle& handle) override {
        const bool fails = std::find(plan_.failFlush.begin(), plan_.failFlush.end(), handle.path) !=
                           plan_.failFlush.end();
        return fails ? win::ERROR_IO_DEVICE : win::ERROR_SUCCESS;
    }

  private:
    // The part of the write's allowed bytes that a lost write of the plan swallows, counted
    // from the write's start.
    void Lose(TransferVerdict& verdict, const HookedHandle& handle, std::int64_t position) const {
        const std::int64_t end = position + static_cast<std::int64_t>(verdict.allowed);
        for (const FaultPlan::LostWrite& lost : plan_.lostWrites) {
            const std::int64_t begin = std::max(lost.begin, position);
            const std::int64_t stop = std::min(lost.end, end);
            if (lost.path == handle.path && begin < stop) {
                verdict.lostBegin = begin - position;
                verdict.lostEnd = stop - position;
                return;
            }
        }
    }

    // True when the flaky range `index` has failed as often as it was to fail; otherwise counts
    // this read as one more failure.
    bool Healed(std::size_t index) {
        const int failures = plan_.badReads[index].failures;
        if (failures <= 0) {
            return false;
        }
        std::lock_guard lock(mutex_);
        if (readFailures_[index] >= failures) {
            return true;
        }
        ++readFailures_[index];
        return false;
    }

    const FaultPlan plan_;
    std::mutex mutex_;
    std::vector<int> readFailures_;  // for each bad read range: how often it has failed a read
};

}  // namespace

std::shared_ptr<layer::TestHooks> FaultPlanHooks(FaultPlan plan) {
    return std::make_shared<PlanHooks>(std::move(plan));
}

}  // namespace varnel
