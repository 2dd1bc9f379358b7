/*
 * Tells whether a path is the plan's source or target by opening the file and comparing its
 * identity with each endpoint's identity.
 */
#include "engine/job/file_apart.h"

#include <optional>

#include "engine/copy/copy_plan.h"
#include "engine/endpoints/file_stream.h"
#include "engine/errors.h"

namespace varnel {

const Endpoint* EndpointAt(const std::string& path, const CopyPlan& plan) {
    std::optional<EndpointIdentity> file;
    try {
        file = IdentityOf(TFileStream(path, fmOpenReadShared));
    } catch (const EFOpenError&) {
        return nullptr;  // writing it says why not, if it cannot be written
    }
    for (const Endpoint* endpoint : {&plan.source, &plan.target}) {
        // The source is asked first, so a file that matches both endpoints is named as the source.
        if (file && file == endpoint->identity) {
            return endpoint;
        }
    }
    return nullptr;
}

const char* EndpointWord(const Endpoint& endpoint, const CopyPlan& plan) {
    return &endpoint == &plan.source ? "source" : "target";
}

}  // namespace varnel
