// The backends' side of SCSI pass-through: a device that runs SCSI commands, and the two device
// controls answered for it as Windows answers them (scsi_pass_through.h), so that every device
// behind the layer, the host's and the tests' stand-ins alike, is refused and answered alike.
#pragma once

#include "platform/scsi_pass_through.h"
#include "platform/winapi.h"

namespace win::backend {

// How a command that went to the device ended: its SCSI status, the data bytes it moved and the
// sense bytes it wrote; or `failure`, the transport's error, when it never ran or never came
// back (then nothing else counts).
struct ScsiCompletion {
    DWORD failure = ERROR_SUCCESS;
    BYTE status = SCSISTAT_GOOD;
    DWORD transferred = 0;
    DWORD senseBytes = 0;
};

class ScsiDevice {
  public:
    virtual ~ScsiDevice() = default;
    // The adapter's limits; FALSE with the last error set when the device has none to give.
    virtual BOOL Limits(layer::StorageAdapterLimits* limits) = 0;
    // Runs the command of `request`, whose data lies at request.dataBuffer, writing at most
    // `senseCapacity` sense bytes to `sense`. The request has passed every check of the call.
    virtual ScsiCompletion Run(const layer::ScsiPassThroughDirect& request, BYTE* sense,
                               DWORD senseCapacity) = 0;
};

// DeviceIoControl with IOCTL_SCSI_PASS_THROUGH_DIRECT on a handle opened with `access`.
BOOL PassThroughDirect(ScsiDevice& device, DWORD access, void* inBuffer, DWORD inBufferSize,
                       void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned);

// DeviceIoControl with IOCTL_STORAGE_QUERY_PROPERTY: the adapter's descriptor for
// StorageAdapterProperty, ERROR_NOT_SUPPORTED for any other property.
BOOL QueryStorageProperty(ScsiDevice& device, const void* inBuffer, DWORD inBufferSize,
                          void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned);

}  // namespace win::backend
