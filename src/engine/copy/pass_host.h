// What a pass over the image (the copy, the read-back) needs of whoever runs it: a turn at the
// top of every step, and a place to show how far it has come.
#pragma once

#include <cstdint>

namespace varnel {

class PassHost {
  public:
    virtual ~PassHost() = default;

    // The top of every step: false when Stop ends the pass. A Pause request and the events
    // that wait are dealt with here.
    virtual bool TakeTurn() = 0;
    // Where the pass stands: the source byte, from the source's beginning, it has come to.
    virtual void ShowPosition(std::int64_t sourcePosition) = 0;
    // After a step: `done` of the `total` source bytes from the start offset are dealt with.
    virtual void ReportProgress(std::int64_t done, std::int64_t total) = 0;
};

}  // namespace varnel
