// Reads and writes of any position and length on a device that takes whole sectors only.
//
// Windows refuses a transfer on a raw disk or volume whose position, length or buffer address
// is not a multiple of the device's sector size. Both backends serve ReadFile and WriteFile on
// such a device through these functions: the sectors that cover the asked range are moved
// through an aligned bounce buffer, a partial first or last sector is read, changed and
// written back whole, and whatever already lies right goes to the device directly.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

namespace win::backend {

// A device that takes whole sectors only, at positions of its own (the handle's position is
// the caller's business).
class SectorDevice {
  public:
    virtual ~SectorDevice() = default;
    // Like ReadFile and WriteFile at `position`: TRUE with the bytes moved, short only at the
    // end of the device; FALSE with the error in the last error.
    virtual BOOL ReadAt(std::int64_t position, void* buffer, DWORD count, DWORD* done) = 0;
    virtual BOOL WriteAt(std::int64_t position, const void* buffer, DWORD count, DWORD* done) = 0;
};

// Whether a transfer keeps the rule of a device with `sectorBytes`-byte sectors.
bool IsSectorAligned(DWORD sectorBytes, std::int64_t position, const void* buffer, DWORD count);

// ReadFile and WriteFile of `count` bytes at `position`, any position and any length, on a
// device with `sectorBytes`-byte sectors (a power of two). `*done` is the bytes of the asked
// range moved.
BOOL ReadSectorRange(SectorDevice& device, DWORD sectorBytes, std::int64_t position, void* buffer,
                     DWORD count, DWORD* done);
BOOL WriteSectorRange(SectorDevice& device, DWORD sectorBytes, std::int64_t position,
                      const void* buffer, DWORD count, DWORD* done);

}  // namespace win::backend
