// Linux backend: SHA-256 from libcrypto.
#include "platform/image_hash.h"

#include <openssl/evp.h>

namespace layer {

// Owns the OpenSSL digest context, which the Free deleter releases with EVP_MD_CTX_free.
struct Sha256::State {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context;
};

Sha256::Sha256() {
    auto state = std::make_unique<State>();
    state->context.reset(EVP_MD_CTX_new());
    if (!state->context || EVP_DigestInit_ex(state->context.get(), EVP_sha256(), nullptr) != 1) {
        win::SetLastError(win::ERROR_NOT_SUPPORTED);
        return;
    }
    // state_ is set only when both creation and init succeed. Otherwise it stays null, and every
    // Update or Finish fails with ERROR_NOT_SUPPORTED.
    state_ = std::move(state);
}

Sha256::~Sha256() = default;

win::BOOL Sha256::Update(const void* bytes, std::size_t length) {
    if (!state_ || EVP_DigestUpdate(state_->context.get(), bytes, length) != 1) {
        win::SetLastError(win::ERROR_NOT_SUPPORTED);
        return win::FALSE;
    }
    return win::TRUE;
}

// state_ is dropped whether or not the digest succeeds, so each object hashes once and any later
// call fails. A length different from the Digest's size also fails.
win::BOOL Sha256::Finish(Digest* digest) {
    unsigned int length = 0;
    if (!state_ || EVP_DigestFinal_ex(state_->context.get(), digest->data(), &length) != 1 ||
        length != digest->size()) {
        win::SetLastError(win::ERROR_NOT_SUPPORTED);
        state_.reset();
        return win::FALSE;
    }
    state_.reset();
    return win::TRUE;
}

}  // namespace layer
