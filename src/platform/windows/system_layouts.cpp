// Windows backend: the layouts the layer writes and reads are the system's, so that a device of
// the system gets the caller's buffers as they are. Checked when the backend is built.
#include <cstddef>

#include "platform/scsi_pass_through.h"
#include "platform/winapi.h"

namespace {

// The layer's values, named before the system's headers turn these names into their macros.
constexpr win::DWORD kPassThroughCode = win::IOCTL_SCSI_PASS_THROUGH_DIRECT;
constexpr win::DWORD kQueryPropertyCode = win::IOCTL_STORAGE_QUERY_PROPERTY;
constexpr win::BYTE kDataIn = win::SCSI_IOCTL_DATA_IN;
constexpr win::BYTE kDataOut = win::SCSI_IOCTL_DATA_OUT;

}  // namespace

// The system's API, last (see native.h).
#include "platform/windows/native.h"

#include <ntddscsi.h>

static_assert(kPassThroughCode == IOCTL_SCSI_PASS_THROUGH_DIRECT);
static_assert(kQueryPropertyCode == IOCTL_STORAGE_QUERY_PROPERTY);
static_assert(win::SCSI_PASS_THROUGH_DIRECT_SIZE == sizeof(::SCSI_PASS_THROUGH_DIRECT));
static_assert(offsetof(::SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(::SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16);
static_assert(layer::kSptdDataBufferOffset == offsetof(::SCSI_PASS_THROUGH_DIRECT, DataBuffer));
static_assert(layer::kSptdSenseInfoOffsetOffset ==
              offsetof(::SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset));
static_assert(layer::kSptdCdbOffset == offsetof(::SCSI_PASS_THROUGH_DIRECT, Cdb));
static_assert(kDataIn == SCSI_IOCTL_DATA_IN && kDataOut == SCSI_IOCTL_DATA_OUT);
static_assert(win::STORAGE_PROPERTY_QUERY_SIZE == sizeof(::STORAGE_PROPERTY_QUERY));
static_assert(win::StorageAdapterProperty == ::StorageAdapterProperty);
static_assert(offsetof(::STORAGE_ADAPTER_DESCRIPTOR, MaximumTransferLength) == 8);
static_assert(offsetof(::STORAGE_ADAPTER_DESCRIPTOR, MaximumPhysicalPages) == 12);
static_assert(offsetof(::STORAGE_ADAPTER_DESCRIPTOR, AlignmentMask) == 16);
static_assert(offsetof(::STORAGE_ADAPTER_DESCRIPTOR, BusType) == 24);
