// Faults the layer suffers in reads, writes and flushes, for tests of how the engine copes with
// damaged sources and failing targets: test hooks of the layer (platform/test_hooks.h) that
// follow a plan. ScopedFaultPlan (scoped_fault_plan.h) puts a plan in place for a scope.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/winapi.h"

namespace varnel {

struct FaultPlan {
    // A byte range [begin, end) of the object opened from `path` (the text given to
    // CreateFileA) that cannot be read. A ReadFile that starts inside the range fails with
    // `error`. One that starts before it and reaches into it either fails as well
    // (short = false) or delivers only the bytes before the range (short = true).
    struct BadRange {
        std::string path;
        std::int64_t begin = 0;
        std::int64_t end = 0;
        bool shortRead = false;
        win::DWORD error = win::ERROR_IO_DEVICE;
        // How many reads meeting the range fail before it reads well (a flaky sector); 0 for
        // every read.
        int failures = 0;
    };
    // A WriteFile to `path` that reaches byte `offset` fails with `error` (short = false) or
    // writes only the bytes before `offset` and reports that count (short = true).
    struct WriteFault {
        std::string path;
        std::int64_t offset = 0;
        bool shortWrite = false;
        win::DWORD error = win::ERROR_DISK_FULL;
    };

    // A medium that loses writes: the bytes [begin, end) of a WriteFile to `path` never land
    // (the object keeps what it held there), while the call reports every byte written.
    // Honoured for files and for devices written through the system's cache.
    struct LostWrite {
        std::string path;
        std::int64_t begin = 0;
        std::int64_t end = 0;
    };

    std::vector<BadRange> badReads;
    std::vector<WriteFault> badWrites;
    std::vector<LostWrite> lostWrites;
    // FlushFileBuffers on a handle opened from one of these paths fails with ERROR_IO_DEVICE.
    std::vector<std::string> failFlush;
    // Every ReadFile on a handle opened from this path first sleeps this long.
    std::string slowPath;
    std::chrono::milliseconds readDelay{0};
};

// The hooks that make the layer suffer `plan`, for the handles open already and the ones opened
// later.
std::shared_ptr<layer::TestHooks> FaultPlanHooks(FaultPlan plan);

}  // namespace varnel
