// The report of one job, in plain text a technician can hand to a customer: what was copied
// from where to where, when, how it ended, what could not be read, whether the image was
// verified and its SHA-256. Written beside the image by the window, and where --report says by
// the command line. Also the image's hash file in the format of sha256sum.
#pragma once

#include <chrono>
#include <string>

namespace varnel {

class RescueMap;
struct CopyPlan;
struct CopyResult;

struct JobReport {
    const CopyPlan& plan;
    const RescueMap& map;       // the copy's map as the job left it
    const CopyResult* result;   // the copy's result; null when the job failed
    std::string failure;        // the failure's message; empty unless the job failed
    bool verifyFailed = false;  // the failure: the target did not read back as written
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

// The report's text, one fact a line.
std::string JobReportText(const JobReport& report);

// Raises EWriteError when the report file `path` is the plan's source or target: written at the
// job's end, it would destroy what the job copies.
void CheckReportIsApart(const std::string& path, const CopyPlan& plan);

// The line of a hash file for `imagePath` as sha256sum writes it: the 64 hexadecimal digits,
// two spaces and the image's file name without its folder, so that `sha256sum -c` checks the
// image from the folder the two lie in.
std::string HashFileLine(const std::string& sha256, const std::string& imagePath);

// Writes `text` as the whole of the file `path`, made anew. Raises EWriteError
// "Cannot write file "%s". %s" when it cannot be created or written.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace varnel
