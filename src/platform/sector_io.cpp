#include "platform/sector_io.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/aligned_buffer.h"

namespace win::backend {
namespace {

// The most the bounce buffer moves at once.
constexpr std::int64_t kBounceBytes = 1 << 20;

bool IsAligned(const void* address, DWORD sectorBytes) {
    return reinterpret_cast<std::uintptr_t>(address) % sectorBytes == 0;
}

// A bounce buffer for one transfer: the sectors that cover it, at most kBounceBytes of them and
// at least one, aligned to the sector size. Made for each call: a buffer kept per thread would
// be an object with a destructor in thread-local storage, which the 32-bit Windows runtime
// frees before it runs that destructor at the thread's end.
AlignedBuffer BounceFor(DWORD sectorBytes, std::int64_t position, DWORD count) {
    const std::int64_t first = position - position % sectorBytes;
    const std::int64_t cover =
        (position + count + sectorBytes - 1) / sectorBytes * sectorBytes - first;
    const std::int64_t most = std::max<std::int64_t>(kBounceBytes / sectorBytes, 1) * sectorBytes;
    return AlignedBuffer(
        static_cast<std::size_t>(std::max<std::int64_t>(std::min(cover, most), sectorBytes)),
        sectorBytes);
}

BOOL Succeed(DWORD* done, DWORD moved) {
    *done = moved;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

bool IsSectorAligned(DWORD sectorBytes, std::int64_t position, const void* buffer, DWORD count) {
    return sectorBytes != 0 && position % sectorBytes == 0 && count % sectorBytes == 0 &&
           IsAligned(buffer, sectorBytes);
}

BOOL ReadSectorRange(SectorDevice& device, DWORD sectorBytes, std::int64_t position, void* buffer,
                     DWORD count, DWORD* done) {
    DWORD ignored = 0;
    done = done != nullptr ? done : &ignored;
    *done = 0;
    if (IsSectorAligned(sectorBytes, position, buffer, count)) {
        return device.ReadAt(position, buffer, count, done);
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::int64_t end = position + count;
    AlignedBuffer bounceBuffer = BounceFor(sectorBytes, position, count);
    std::uint8_t* const bounce = bounceBuffer.Data();
    const auto bounceBytes = static_cast<std::int64_t>(bounceBuffer.Size());
    DWORD moved = 0;
    std::int64_t at = position;
    while (at < end) {
        const std::int64_t sectorStart = at - at % sectorBytes;
        const std::int64_t wholeBytes = (end - at) / sectorBytes * sectorBytes;
        DWORD got = 0;
        if (at == sectorStart && wholeBytes > 0 && IsAligned(out + (at - position), sectorBytes)) {
            // Whole sectors into a place of the caller's buffer that the device can take.
            const auto wanted = static_cast<DWORD>(wholeBytes);
            if (!device.ReadAt(at, out + (at - position), wanted, &got)) {
                *done = moved;
                return FALSE;
            }
            moved += got;
            at += got;
            if (got < wanted) {
                break;  // the end of the device
            }
            continue;
        }
        // The sectors from here on that cover the range, through the bounce buffer.
        const std::int64_t coverEnd = (end + sectorBytes - 1) / sectorBytes * sectorBytes;
        const auto span = static_cast<DWORD>(std::min(coverEnd - sectorStart, bounceBytes));
        if (!device.ReadAt(sectorStart, bounce, span, &got)) {
            *done = moved;
            return FALSE;
        }
        const std::int64_t to = std::min(sectorStart + got, end);
        if (to > at) {
            std::memcpy(out + (at - position), bounce + (at - sectorStart),
                        static_cast<std::size_t>(to - at));
            moved += static_cast<DWORD>(to - at);
        }
        if (got < span) {
            break;  // the end of the device
        }
        at = sectorStart + span;
    }
    return Succeed(done, moved);
}

BOOL WriteSectorRange(SectorDevice& device, DWORD sectorBytes, std::int64_t position,
                      const void* buffer, DWORD count, DWORD* done) {
    DWORD ignored = 0;
    done = done != nullptr ? done : &ignored;
    *done = 0;
    if (IsSectorAligned(sectorBytes, position, buffer, count)) {
        return device.WriteAt(position, buffer, count, done);
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    const std::int64_t end = position + count;
    AlignedBuffer bounceBuffer = BounceFor(sectorBytes, position, count);
    std::uint8_t* const bounce = bounceBuffer.Data();
    const auto bounceBytes = static_cast<std::int64_t>(bounceBuffer.Size());
    DWORD moved = 0;
    std::int64_t at = position;
    while (at < end) {
        const std::int64_t sectorStart = at - at % sectorBytes;
        const std::int64_t wholeBytes = (end - at) / sectorBytes * sectorBytes;
        DWORD written = 0;
        if (at == sectorStart && wholeBytes > 0) {
            // Whole sectors: straight from the caller's buffer where the device can take them,
            // else through the bounce buffer.
            const std::uint8_t* from = in + (at - position);
            DWORD wanted = static_cast<DWORD>(wholeBytes);
            if (!IsAligned(from, sectorBytes)) {
                wanted = static_cast<DWORD>(std::min(wholeBytes, bounceBytes));
                std::memcpy(bounce, from, wanted);
                from = bounce;
            }
            if (!device.WriteAt(at, from, wanted, &written)) {
                *done = moved + written;
                return FALSE;
            }
            moved += wanted;
            at += wanted;
            continue;
        }
        // A sector the range covers in part: read it, put the new bytes in, write it whole.
        // Past the end of what the device holds, the sector's rest is zeros.
        DWORD got = 0;
        if (!device.ReadAt(sectorStart, bounce, sectorBytes, &got)) {
            *done = moved;
            return FALSE;
        }
        std::memset(bounce + got, 0, sectorBytes - got);
        const std::int64_t to = std::min(sectorStart + sectorBytes, end);
        std::memcpy(bounce + (at - sectorStart), in + (at - position),
                    static_cast<std::size_t>(to - at));
        if (!device.WriteAt(sectorStart, bounce, sectorBytes, &written)) {
            *done = moved;
            return FALSE;
        }
        moved += static_cast<DWORD>(to - at);
        at = to;
    }
    return Succeed(done, moved);
}

}  // namespace win::backend
