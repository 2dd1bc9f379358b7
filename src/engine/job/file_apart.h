// The files a job keeps beside its endpoints (the map, the report) must be files of their own:
// written over the source or the target they would destroy what the job copies.
#pragma once

#include <string>

namespace varnel {

struct CopyPlan;
struct Endpoint;

// The plan's source or target when the file `path` is it (by any name, as the system tells);
// null when it is neither, or cannot be opened to be asked.
const Endpoint* EndpointAt(const std::string& path, const CopyPlan& plan);

// "source" or "target", as the messages that refuse such a file name the endpoint.
const char* EndpointWord(const Endpoint& endpoint, const CopyPlan& plan);

}  // namespace varnel
