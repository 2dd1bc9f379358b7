// The system's SHA-256, for the hash of an image that a technician records and checks later
// with the usual tools. An operation of this program's own: each backend builds it from its
// system's cryptography (libcrypto on Linux, CNG on Windows), never from a hash of its own.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/winapi.h"

namespace layer {

class Sha256 {
  public:
    using Digest = std::array<win::BYTE, 32>;

    // Starts a hash. When the system cannot give one, Valid() is false and GetLastError() says
    // why; Update and Finish then fail as well.
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    bool Valid() const { return state_ != nullptr; }
    // Adds the bytes to the hash; FALSE with the reason in GetLastError() on failure.
    win::BOOL Update(const void* bytes, std::size_t length);
    // The hash of every byte added; the object takes no more bytes afterwards.
    win::BOOL Finish(Digest* digest);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace layer
