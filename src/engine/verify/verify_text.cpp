/*
 * Turns the read-back's outcome into the job's closing line, and raises the refusal for a stream
 * target that cannot be read back.
 */
#include "engine/verify/verify_text.h"

#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

std::string VerifyLine(const CopyResult& result) {
    // A stopped verify takes precedence over a stopped hash, and both report readBackStoppedAt.
    if (result.verifyStopped) {
        return Format("\nVerify stopped at target byte %lld: the image is not verified.",
                      static_cast<long long>(result.readBackStoppedAt));
    }
    if (result.hashStopped) {
        return Format("\nHashing stopped at target byte %lld: the image has no hash.",
                      static_cast<long long>(result.readBackStoppedAt));
    }
    return result.verified ? "\nVerified." : "";
}

void RefuseStreamVerify(const std::string& target) {
    throw EWriteError(Format(
        "The stream \"%s\" cannot be read back, so it cannot be verified; nothing was written.",
        target.c_str()));
}

}  // namespace varnel
