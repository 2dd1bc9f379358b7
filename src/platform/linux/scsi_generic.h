// Linux backend: SCSI pass-through on a block device through the kernel's SCSI generic
// interface (SG_IO), answered as Windows answers it (platform/scsi_device.h).
#pragma once

#include "platform/linux/handle_table.h"
#include "platform/winapi.h"

namespace win::linux_backend {

// DeviceIoControl with IOCTL_SCSI_PASS_THROUGH_DIRECT and IOCTL_STORAGE_QUERY_PROPERTY on the
// block device open on `info`. The limits are the queue's: max_sectors_kb and dma_alignment.
// Until the handle claims its device (layer::ClaimDevice), only commands that leave the medium
// as it is pass; any other is refused with ERROR_ACCESS_DENIED, as a write through the handle
// is.
BOOL ScsiPassThroughDirect(const HandleInfo& info, void* inBuffer, DWORD inBufferSize,
                           void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned);
BOOL QueryStorageProperty(const HandleInfo& info, const void* inBuffer, DWORD inBufferSize,
                          void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned);

}  // namespace win::linux_backend
