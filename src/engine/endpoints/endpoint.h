// What a source or target of a job is, worked out once from the name the user gave: the later
// steps of the job ask the endpoint, never the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/endpoints/compressed/image_format.h"
#include "engine/endpoints/endpoint_identity.h"
#include "engine/endpoints/pass_through_disk.h"
#include "platform/device_facts.h"

namespace varnel {

// The target name that stands for the standard output.
inline constexpr const char* kStandardOutputTarget = "-";
// The name the standard output goes by in messages.
inline constexpr const char* kStandardOutputName = "/dev/stdout";

enum class EndpointKind {
    ImageFile,        // a file that exists: read as a source, written in place as a target
    NewImageFile,     // a target file made anew (created, or emptied), as the save dialog chose
    Disk,             // a whole disk, by its device path or its system name
    Volume,           // a volume or a partition, by its device path or its system name
    PassThroughDisk,  // a source disk read with SCSI commands past the system's disk driver
    CharacterDevice,  // a target such as a tape: asked about, but it has no size to check
    Pipe,             // a target pipe: opened once, by the copy, and streamed
    StandardOutput,   // kStandardOutputTarget: the image streams to the standard output
    // An image file compressed or zipped (`format`): a source found to be one by its content,
    // decoded as it is read; a target named *.zst or *.gz, made anew and compressed as it is
    // written, front to back.
    CompressedImageFile,
};

struct Endpoint {
    std::string name;      // as the user gave it
    std::string openPath;  // what it is opened by: a disk name or a bare drive gets the prefix
    EndpointKind kind = EndpointKind::ImageFile;
    // The file or device the name led to when it was resolved: the copy opens the name again
    // only when it still leads there. Nothing for a pipe, or a new file on a system that tells
    // no identity.
    std::optional<EndpointIdentity> identity;
    std::int64_t size = 0;              // bytes; 0 for a stream or a character device
    std::int32_t deviceSectorSize = 0;  // a disk's or volume's own sector; 0 for the others
    // A pass-through disk: what it said of itself.
    std::optional<PassThroughFacts> passThrough;
    // A disk or volume target: its system name, model, serial and the file systems on it, for
    // the question before it is overwritten; its size there is `size`.
    std::optional<win::DeviceFacts> facts;
    // How an image file holds the image: as it is (Raw), followed by the footer of a fixed
    // virtual hard disk (Vhd: `size` is then the image's), or compressed.
    ImageFormat format = ImageFormat::Raw;
    // A compressed source: the file's own length, and whether its format states the image's
    // size. Where it does not (gzip, bzip2), `size` is kOpenEndedSize and the copy ends where
    // the image does.
    std::int64_t fileSize = 0;
    bool sizeKnown = true;

    bool IsDevice() const {
        return kind == EndpointKind::Disk || kind == EndpointKind::Volume ||
               kind == EndpointKind::PassThroughDisk;
    }
    bool IsStream() const {
        return kind == EndpointKind::Pipe || kind == EndpointKind::StandardOutput;
    }
    // The name as messages give it: the full path, or the standard output's name.
    std::string FullName() const;
};

// What a source is asked to be.
struct SourceRequest {
    // A disk is read with SCSI commands past the system's disk driver, whatever it can do.
    bool passThrough = false;
};

// Opens the source once, read-only, and measures it: a disk by its geometry, a volume by its
// length on the disk, a file by its length. A disk that the system gives no size (its sectors
// are of a size the system's driver does not serve) or that refuses the geometry query, but
// that answers READ CAPACITY, is a pass-through disk: it is opened once more, for the SCSI
// commands. Raises EFOpenError when it cannot be opened or has no fixed length (a pipe, a
// character device, a file the system makes up as it is read), and EDeviceError when a disk or
// volume cannot be measured, or a disk asked to be read past its driver takes no SCSI commands.
Endpoint ResolveSource(const std::string& path, const SourceRequest& request = {});

// What a target is made of before anything is written to it.
struct TargetRequest {
    // A file named here is made anew (created, or emptied when it exists). A name that leads
    // to a device, a pipe or the standard output is that, whatever this says.
    bool createFile = false;
    // With createFile: a file that exists keeps what it holds (a copy goes on in it), and one
    // that does not is created empty.
    bool keepFile = false;
    // The resolved source, which the new file must not be: it is refused before it is
    // emptied (EFCreateError). Null when there is no source to keep.
    const Endpoint* source = nullptr;
};

// Opens the target once without writing it (a pipe is opened for reading only, which its
// reader does not notice) and learns what it is; a new image file is created then. A disk or
// volume is measured and described, and refused (EFOpenError) when something else holds it,
// unless it has mounted file systems that the job may unmount. Raises EFOpenError when it does
// not exist and is not to be created, EFCreateError when it cannot be created.
Endpoint ResolveTarget(const std::string& path, const TargetRequest& request);

}  // namespace varnel
