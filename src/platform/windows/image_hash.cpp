// Windows backend: SHA-256 from the system's CNG (bcrypt.dll).
#include "platform/image_hash.h"

#include <vector>

// The system's API, last (see native.h), and its cryptography after it.
#include "platform/windows/native.h"

#include <bcrypt.h>

namespace layer {

// Owns the CNG algorithm provider, the hash made from it and the buffer CNG keeps the hash's
// working state in; the destructor destroys the hash before closing its provider, and the object
// vector, a member, is freed only after the body runs, so it outlives the hash that uses it.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> object;
    ~State() {
        if (hash != nullptr) {
            ::BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            ::BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

namespace {

// NTSTATUS codes with the top bit set are negative and mean failure; every such failure is
// reported to the caller as ERROR_NOT_SUPPORTED.
bool Succeeded(NTSTATUS status) {
    if (status >= 0) {
        return true;
    }
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

}  // namespace

// All three steps work on a local state that goes into state_ only when every one succeeds; on any
// failure state_ stays empty, the partial state is freed here, and Update and Finish then fail
// with ERROR_NOT_SUPPORTED.
Sha256::Sha256() {
    auto state = std::make_unique<State>();
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM,
                                                 nullptr, 0))) {
        return;
    }
    DWORD objectLength = 0;
    ULONG returned = 0;
    if (!Succeeded(::BCryptGetProperty(state->algorithm, BCRYPT_OBJECT_LENGTH,
                                       reinterpret_cast<PUCHAR>(&objectLength), sizeof objectLength,
                                       &returned, 0))) {
        return;
    }
    // CNG keeps the hash's state in this caller-owned buffer, of the size it reported just above.
    state->object.resize(objectLength);
    if (!Succeeded(::BCryptCreateHash(state->algorithm, &state->hash, state->object.data(),
                                      objectLength, nullptr, 0, 0))) {
        return;
    }
    state_ = std::move(state);
}

Sha256::~Sha256() = default;

win::BOOL Sha256::Update(const void* bytes, std::size_t length) {
    if (!state_) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const auto* at = static_cast<const UCHAR*>(bytes);
    while (length > 0) {
        // BCryptHashData takes a ULONG length, so the data goes in parts of at most 2^30 bytes: 3
        // GiB is hashed as three parts.
        const ULONG part = length > 0x40000000u ? 0x40000000u : static_cast<ULONG>(length);
        if (!Succeeded(::BCryptHashData(state_->hash, const_cast<PUCHAR>(at), part, 0))) {
            return FALSE;
        }
        at += part;
        length -= part;
    }
    return TRUE;
}

win::BOOL Sha256::Finish(Digest* digest) {
    const bool done =
        state_ && Succeeded(::BCryptFinishHash(state_->hash, digest->data(),
                                               static_cast<ULONG>(digest->size()), 0));
    if (!state_) {
        ::SetLastError(ERROR_NOT_SUPPORTED);
    }
    // The hash is used up either way: any later Update or Finish fails with ERROR_NOT_SUPPORTED.
    state_.reset();
    return done ? TRUE : FALSE;
}

}  // namespace layer
