#include "platform/linux/scsi_generic.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/linux/disk_attributes.h"
#include "platform/linux/error_codes.h"
#include "platform/scsi_device.h"

namespace win::linux_backend {
namespace {

// The queue's alignment where the kernel does not say: its default, 512 bytes.
constexpr DWORD kDefaultAlignmentMask = 511;

// The host adapter's verdicts on a command that did not come back (host_status), and the
// driver's timeout (driver_status).
constexpr unsigned kHostNoConnect = 0x01;
constexpr unsigned kHostTimeOut = 0x03;
constexpr unsigned kHostBadTarget = 0x04;
constexpr unsigned kDriverTimeOut = 0x06;

// Commands that read or ask and never change what the medium holds: TEST UNIT READY,
// REQUEST SENSE, READ(6), INQUIRY, MODE SENSE(6), READ CAPACITY(10), READ(10), VERIFY(10),
// READ DEFECT DATA(10), READ BUFFER, LOG SENSE, MODE SENSE(10), READ(16), VERIFY(16),
// SERVICE ACTION IN(16) (READ CAPACITY(16)), REPORT LUNS, MAINTENANCE IN, READ(12),
// READ DEFECT DATA(12).
constexpr std::array<BYTE, 19> kMediumKeepingCommands = {0x00, 0x03, 0x08, 0x12, 0x1A, 0x25, 0x28,
                                                         0x2F, 0x37, 0x3C, 0x4D, 0x5A, 0x88, 0x8F,
                                                         0x9E, 0xA0, 0xA3, 0xA8, 0xB7};

bool KeepsMedium(BYTE operationCode) {
    return std::find(kMediumKeepingCommands.begin(), kMediumKeepingCommands.end(), operationCode) !=
           kMediumKeepingCommands.end();
}

DWORD TransportError(const sg_io_hdr_t& io) {
    if (io.host_status == kHostTimeOut || (io.driver_status & 0x0F) == kDriverTimeOut) {
        return ERROR_SEM_TIMEOUT;
    }
    if (io.host_status == kHostNoConnect || io.host_status == kHostBadTarget) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    return ERROR_IO_DEVICE;
}

class GenericScsiDevice final : public backend::ScsiDevice {
  public:
    explicit GenericScsiDevice(const HandleInfo& info) : info_(info) {}

    BOOL Limits(layer::StorageAdapterLimits* limits) override {
        struct stat st {};
        if (::fstat(info_.fd, &st) != 0) {
            return FailWithHostError(errno);
        }
        const auto maxKib =
            S_ISBLK(st.st_mode) ? DiskAttribute(st.st_rdev, "queue/max_sectors_kb") : std::nullopt;
        if (!maxKib) {
            SetLastError(ERROR_INVALID_FUNCTION);  // no disk of the kernel's block layer
            return FALSE;
        }
        limits->maximumTransferLength =
            static_cast<DWORD>(std::min<std::uint64_t>(*maxKib * 1024, 0xFFFFFFFFu));
        limits->maximumPhysicalPages =
            static_cast<DWORD>(DiskAttribute(st.st_rdev, "queue/max_segments").value_or(0));
        limits->alignmentMask = static_cast<DWORD>(
            DiskAttribute(st.st_rdev, "queue/dma_alignment").value_or(kDefaultAlignmentMask));
        return TRUE;
    }

    backend::ScsiCompletion Run(const layer::ScsiPassThroughDirect& request, BYTE* sense,
                                DWORD senseCapacity) override {
        if (info_.writesRefused && !KeepsMedium(request.cdb[0])) {
            return {ERROR_ACCESS_DENIED};
        }
        const bool moves =
            request.dataIn != SCSI_IOCTL_DATA_UNSPECIFIED && request.dataTransferLength != 0;
        std::array<BYTE, 16> cdb = request.cdb;
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.dxfer_direction = !moves                                 ? SG_DXFER_NONE
                             : request.dataIn == SCSI_IOCTL_DATA_IN ? SG_DXFER_FROM_DEV
                                                                    : SG_DXFER_TO_DEV;
        io.cmd_len = request.cdbLength;
        io.cmdp = cdb.data();
        io.mx_sb_len = static_cast<unsigned char>(std::min<DWORD>(senseCapacity, UCHAR_MAX));
        io.sbp = sense;
        io.dxfer_len = moves ? request.dataTransferLength : 0;
        io.dxferp = moves ? request.dataBuffer : nullptr;
        io.timeout = static_cast<unsigned>(
            std::min<std::uint64_t>(std::uint64_t{request.timeOutValue} * 1000, UINT_MAX));
        int result;
        do {
            result = ::ioctl(info_.fd, SG_IO, &io);
        } while (result < 0 && errno == EINTR);
        if (result < 0) {
            // A block device whose driver takes no SCSI commands (a loop device, a device
            // mapper) refuses SG_IO with one of these; the request itself was checked.
            const bool noScsi = errno == ENOTTY || errno == EINVAL;
            return {noScsi ? ERROR_INVALID_FUNCTION : WindowsError(errno)};
        }
        if (io.host_status != 0 || (io.driver_status & 0x0F) == kDriverTimeOut) {
            return {TransportError(io)};
        }
        const auto resid = static_cast<DWORD>(std::clamp<int>(io.resid, 0, INT_MAX));
        return {ERROR_SUCCESS, io.status, io.dxfer_len - std::min(resid, io.dxfer_len),
                io.sb_len_wr};
    }

  private:
    const HandleInfo& info_;
};

}  // namespace

BOOL ScsiPassThroughDirect(const HandleInfo& info, void* inBuffer, DWORD inBufferSize,
                           void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned) {
    GenericScsiDevice device(info);
    return backend::PassThroughDirect(device, info.access, inBuffer, inBufferSize, outBuffer,
                                      outBufferSize, bytesReturned);
}

BOOL QueryStorageProperty(const HandleInfo& info, const void* inBuffer, DWORD inBufferSize,
                          void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned) {
    GenericScsiDevice device(info);
    return backend::QueryStorageProperty(device, inBuffer, inBufferSize, outBuffer, outBufferSize,
                                         bytesReturned);
}

}  // namespace win::linux_backend
