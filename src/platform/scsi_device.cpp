/*
 * Applies Windows' checks and answer layouts for two storage device controls to any ScsiDevice.
 * PassThroughDirect checks access and buffer sizes, decodes the request, gets the adapter limits,
 * lets Refusal check the request against them, and has the device run the command. Sense bytes go
 * straight into the output buffer, and the updated structure is written back there.
 * QueryStorageProperty decodes a STORAGE_PROPERTY_QUERY and either confirms that the adapter
 * property exists or copies as much of the adapter descriptor as fits. A failing Limits call
 * returns FALSE and leaves the device's own last error in place.
 */
#include "platform/scsi_device.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/little_endian.h"

namespace win::backend {
namespace {

// The query type that only asks whether a property exists, next to PropertyStandardQuery.
constexpr std::int32_t kPropertyExistsQuery = 1;
// The size of the structure's cdb array.
constexpr DWORD kLargestCdb = 16;

// Sets the last error and returns FALSE in one step for the many refusal paths.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Why the system refuses a request before it reaches the device; ERROR_SUCCESS when it does
// not.
DWORD Refusal(const layer::ScsiPassThroughDirect& request, DWORD outBufferSize,
              const layer::StorageAdapterLimits& limits) {
    // Length must equal the structure's size exactly, whether it is too short or too long.
    if (request.length != SCSI_PASS_THROUGH_DIRECT_SIZE) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // A direction above SCSI_IOCTL_DATA_UNSPECIFIED names no known direction.
    if (request.cdbLength == 0 || request.cdbLength > kLargestCdb ||
        request.dataIn > SCSI_IOCTL_DATA_UNSPECIFIED) {
        return ERROR_INVALID_PARAMETER;
    }
    // The sense area must start after the structure and end inside the output buffer. The sum is
    // taken in 64 bits so it cannot wrap: offset 0xFFFFFFF0 plus 32 bytes would wrap to 16 in 32
    // bits and pass.
    if (request.senseInfoLength != 0 &&
        (request.senseInfoOffset < request.length ||
         std::uint64_t{request.senseInfoOffset} + request.senseInfoLength > outBufferSize)) {
        return ERROR_INVALID_PARAMETER;
    }
    // With no data to move, the buffer address and the adapter limits do not matter.
    if (request.dataTransferLength == 0) {
        return ERROR_SUCCESS;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(request.dataBuffer);
    // With an alignmentMask of 3, the address must be a multiple of 4.
    if (request.dataBuffer == nullptr || (address & limits.alignmentMask) != 0 ||
        request.dataTransferLength > limits.maximumTransferLength) {
        return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

}  // namespace

BOOL PassThroughDirect(ScsiDevice& device, DWORD access, void* inBuffer, DWORD inBufferSize,
                       void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned) {
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    // The handle needs both read and write access, whatever the command's direction.
    if ((access & (GENERIC_READ | GENERIC_WRITE)) != (GENERIC_READ | GENERIC_WRITE)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (inBuffer == nullptr || outBuffer == nullptr ||
        inBufferSize < SCSI_PASS_THROUGH_DIRECT_SIZE ||
        outBufferSize < SCSI_PASS_THROUGH_DIRECT_SIZE) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // The request is decoded from the input buffer; the answer goes to the output buffer.
    layer::ScsiPassThroughDirect request = layer::GetScsiPassThroughDirect(inBuffer);
    layer::StorageAdapterLimits limits;
    // The limits are needed before Refusal can check alignment and transfer size.
    if (!device.Limits(&limits)) {
        return FALSE;
    }
    if (const DWORD refusal = Refusal(request, outBufferSize, limits); refusal != ERROR_SUCCESS) {
        return Fail(refusal);
    }
    // The sense bytes land at senseInfoOffset in the output buffer, which Refusal has already
    // bounded.
    auto* sense = request.senseInfoLength != 0
                      ? static_cast<BYTE*>(outBuffer) + request.senseInfoOffset
                      : nullptr;
    // Only a transport failure fails the call. A SCSI status that is not good is still a success
    // and is reported in the structure.
    const ScsiCompletion done = device.Run(request, sense, request.senseInfoLength);
    if (done.failure != ERROR_SUCCESS) {
        return Fail(done.failure);
    }
    request.scsiStatus = done.status;
    // The reported transfer never exceeds what the caller asked for.
    request.dataTransferLength = std::min(done.transferred, request.dataTransferLength);
    // The field is one byte, so sense counts above 255 are capped at 255.
    request.senseInfoLength = static_cast<BYTE>(std::min<DWORD>(done.senseBytes, 0xFF));
    layer::PutScsiPassThroughDirect(outBuffer, request);
    // With sense data, the count covers it: offset 60 plus 18 sense bytes gives 78. Without sense
    // data, it is just the structure's length.
    if (bytesReturned != nullptr) {
        *bytesReturned = request.senseInfoLength != 0
                             ? request.senseInfoOffset + request.senseInfoLength
                             : request.length;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL QueryStorageProperty(ScsiDevice& device, const void* inBuffer, DWORD inBufferSize,
                          void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned) {
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    if (inBuffer == nullptr || inBufferSize < STORAGE_PROPERTY_QUERY_SIZE) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // The property id is at offset 0 of the query, and the query type is at offset 4.
    if (GetLittleEndian<std::int32_t>(inBuffer, 0) != StorageAdapterProperty) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    const auto queryType = GetLittleEndian<std::int32_t>(inBuffer, 4);
    if (queryType != PropertyStandardQuery && queryType != kPropertyExistsQuery) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    layer::StorageAdapterLimits limits;
    if (!device.Limits(&limits)) {
        return FALSE;
    }
    // An exists query returns TRUE once the limits are known, writes no output, and returns 0
    // bytes.
    if (queryType == kPropertyExistsQuery) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // Only the header has to fit; the rest of the descriptor is cut to the buffer's size.
    if (outBuffer == nullptr || outBufferSize < STORAGE_DESCRIPTOR_HEADER_SIZE) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    BYTE descriptor[STORAGE_ADAPTER_DESCRIPTOR_SIZE];
    layer::PutStorageAdapterDescriptor(descriptor, limits);
    const DWORD size = std::min(outBufferSize, STORAGE_ADAPTER_DESCRIPTOR_SIZE);
    std::memcpy(outBuffer, descriptor, size);
    if (bytesReturned != nullptr) {
        *bytesReturned = size;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win::backend
