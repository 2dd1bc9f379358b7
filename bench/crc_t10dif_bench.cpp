// What checking the guard of every 520-byte sector costs beside cutting the sector to 512
// bytes, which the copy does anyway.
//
// Over one chunk of 512 sectors of 520 random bytes (the copy's unit, warm in the cache),
// times: the cut (memcpy of the 512 data bytes of each sector into an output chunk), the CRC
// of the 512 data bytes of each sector by the way the program chooses, by the table and by the
// carry-less multiply where the processor has it, and the whole check (CheckGuard). Prints the
// median rate of each in MB/s of 520-byte sectors read.
//
// Usage: crc_t10dif_bench [ROUNDS]     (default 9)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/endpoints/scsi/crc_t10dif.h"
#include "engine/endpoints/scsi/protection_tuple.h"

using namespace varnel;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSectors = 512;
constexpr std::size_t kChunkBytes = kSectors * kProtectedSectorBytes;
constexpr double kRoundSeconds = 0.3;

// Keeps the compiler from dropping work whose result is not used.
volatile std::uint32_t sink;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median rate in MB/s of `pass`, one pass over the chunk, repeated for about
// kRoundSeconds per round.
double Rate(const std::function<void()>& pass, int rounds) {
    std::vector<double> rates;
    for (int round = 0; round < rounds; ++round) {
        std::size_t passes = 0;
        const Clock::time_point start = Clock::now();
        double seconds = 0;
        do {
            pass();
            ++passes;
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } while (seconds < kRoundSeconds);
        rates.push_back(static_cast<double>(passes * kChunkBytes) / seconds / 1e6);
    }
    return Median(rates);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<std::uint8_t> chunk(kChunkBytes);
    std::mt19937 random(1);
    for (std::uint8_t& byte : chunk) {
        byte = static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> output(kSectors * kProtectedDataBytes);

    auto sectorCrcs = [&](CrcT10DifFunction crc) {
        return [&chunk, crc] {
            std::uint32_t all = 0;
            for (std::size_t s = 0; s < kSectors; ++s) {
                all += crc({chunk.data() + s * kProtectedSectorBytes, kProtectedDataBytes}, 0);
            }
            sink = all;
        };
    };
    const double cut = Rate(
        [&] {
            for (std::size_t s = 0; s < kSectors; ++s) {
                std::memcpy(output.data() + s * kProtectedDataBytes,
                            chunk.data() + s * kProtectedSectorBytes, kProtectedDataBytes);
            }
            sink = output[kSectors];
        },
        rounds);
    std::printf("cut to 512 (memcpy)    %8.0f MB/s\n", cut);
    const double chosen = Rate(sectorCrcs(CrcT10Dif), rounds);
    std::printf("CRC, chosen            %8.0f MB/s  (%.2f x memcpy)\n", chosen, chosen / cut);
    const double table = Rate(sectorCrcs(CrcT10DifTable), rounds);
    std::printf("CRC, table             %8.0f MB/s  (%.2f x memcpy)\n", table, table / cut);
    if (const CrcT10DifFunction carryless = CrcT10DifCarryless()) {
        const double rate = Rate(sectorCrcs(carryless), rounds);
        std::printf("CRC, carry-less        %8.0f MB/s  (%.2f x memcpy)\n", rate, rate / cut);
    } else {
        std::printf("CRC, carry-less        not on this processor\n");
    }
    const double check = Rate(
        [&] {
            std::uint32_t matches = 0;
            for (std::size_t s = 0; s < kSectors; ++s) {
                const ProtectedSector sector(chunk.data() + s * kProtectedSectorBytes,
                                             kProtectedSectorBytes);
                matches += CheckGuard(sector) == GuardCheck::kMatch;
            }
            sink = matches;
        },
        rounds);
    std::printf("CheckGuard             %8.0f MB/s  (%.2f x memcpy)\n", check, check / cut);
    return 0;
}
