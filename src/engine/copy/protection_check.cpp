#include "engine/copy/protection_check.h"

#include <cstring>
#include <span>

#include "engine/endpoints/scsi/protection_tuple.h"

namespace varnel {

namespace {

ProtectedSector SectorAt(const std::uint8_t* sectors, std::int64_t k) {
    return ProtectedSector(sectors + k * kProtectedSectorBytes, kProtectedSectorBytes);
}

bool DataAllZero(const std::uint8_t* data) {
    return data[0] == 0 && std::memcmp(data, data + 1, kProtectedDataBytes - 1) == 0;
}

}  // namespace

bool MayCarryProtection(const SectorLayout& layout) {
    return layout.sectorSize == static_cast<std::int32_t>(kProtectedSectorBytes) &&
           layout.dataOffset == 0;
}

ProtectionSample SampleProtection(const std::uint8_t* sectors, std::int64_t count) {
    ProtectionSample sample;
    for (std::int64_t k = 0; k < count; ++k) {
        const GuardCheck check = CheckGuard(SectorAt(sectors, k));
        if (check == GuardCheck::kUnchecked || DataAllZero(sectors + k * kProtectedSectorBytes)) {
            continue;
        }
        ++sample.telling;
        if (check == GuardCheck::kMatch) {
            ++sample.matching;
        }
    }
    return sample;
}

void FindFailedGuards(const std::uint8_t* sectors, std::int64_t count, std::int64_t first,
                      std::vector<std::int64_t>& failed) {
    for (std::int64_t k = 0; k < count; ++k) {
        if (CheckGuard(SectorAt(sectors, k)) == GuardCheck::kMismatch) {
            failed.push_back(first + k);
        }
    }
}

}  // namespace varnel
