// Transfers of any position and length on a device that takes whole sectors only.
#include "platform/sector_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/image_files.h"

using namespace varnel;

namespace {

using win::BOOL;
using win::DWORD;
using win::FALSE;
using win::TRUE;

// A device in memory that refuses, and counts, every transfer that is not whole sectors, and
// fails reads that touch its bad byte range.
class MemoryDevice final : public win::backend::SectorDevice {
  public:
    // Holds the device's whole content in bytes_, and sectorBytes_ is the unit that
    // IsSectorAligned checks every transfer against before the device accepts it.
    MemoryDevice(DWORD sectorBytes, std::string bytes)
        : sectorBytes_(sectorBytes), bytes_(std::move(bytes)) {}

    // Clears *done first, so a refused or failed read reports nothing transferred. A read that
    // starts inside the content but runs past its end succeeds short instead of failing.
    BOOL ReadAt(std::int64_t position, void* buffer, DWORD count, DWORD* done) override {
        *done = 0;
        if (!Allowed(position, buffer, count)) {
            return FALSE;
        }
        // Fails if the transfer overlaps [badBegin, badEnd) at all. With both left at 0, position
        // < 0 never holds for a nonnegative position, so no read fails.
        if (position < badEnd && position + count > badBegin) {
            win::SetLastError(win::ERROR_CRC);
            return FALSE;
        }
        const auto size = static_cast<std::int64_t>(bytes_.size());
        // The bytes left from position, clamped to [0, count]. On the 266240-byte device, a read
        // of 9000 at 261240 copies 5000. At or past the end it copies 0, and min() keeps the
        // source pointer inside the string.
        const auto n = static_cast<DWORD>(std::clamp<std::int64_t>(size - position, 0, count));
        std::memcpy(buffer, bytes_.data() + std::min(position, size), n);
        *done = n;
        return TRUE;
    }

    BOOL WriteAt(std::int64_t position, const void* buffer, DWORD count, DWORD* done) override {
        *done = 0;
        if (!Allowed(position, buffer, count)) {
            return FALSE;
        }
        // Unlike a read, a write that runs past the end fails whole with ERROR_SECTOR_NOT_FOUND
        // and changes nothing.
        if (position + count > static_cast<std::int64_t>(bytes_.size())) {
            win::SetLastError(win::ERROR_SECTOR_NOT_FOUND);
            return FALSE;
        }
        std::memcpy(bytes_.data() + position, buffer, count);
        *done = count;
        return TRUE;
    }

    const std::string& Bytes() const { return bytes_; }
    // Counts transfers refused as not sector-aligned. The range tests expect it to stay 0, which
    // shows the range functions hand the device whole sectors only.
    int refused = 0;
    // Half-open byte range of reads that fail with ERROR_CRC. Writes are not checked against it.
    std::int64_t badBegin = 0;
    std::int64_t badEnd = 0;

  private:
    bool Allowed(std::int64_t position, const void* buffer, DWORD count) {
        if (win::backend::IsSectorAligned(sectorBytes_, position, buffer, count)) {
            return true;
        }
        ++refused;
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return false;
    }

    DWORD sectorBytes_;
    std::string bytes_;
};

// 65 sectors of 4096 bytes, or 520 of 512: 266240 bytes in all.
constexpr DWORD kDeviceBytes = 64 * 4096 + 4096;

struct RangeCase {
    const char* name;
    DWORD sectorBytes;
    std::int64_t position;
    DWORD count;
    std::size_t bufferOffset;  // from a 4096-aligned address
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

// A caller's buffer that starts `offset` bytes after a 4096-byte boundary.
class CallerBuffer {
  public:
    CallerBuffer(std::size_t size, std::size_t offset) : bytes_(size + offset + 4096) {
        auto address = reinterpret_cast<std::uintptr_t>(bytes_.data());
        // The distance from the allocation to the next 4096 boundary, plus offset. It is 0 when
        // the allocation is already on a boundary, because the outer % 4096 turns 4096 into 0. The
        // extra 4096 bytes allocated keep size bytes in range from any start. For example, an
        // address 100 past a boundary with offset 3 gives start_ 3999.
        start_ = (4096 - address % 4096) % 4096 + offset;
    }
    char* Data() { return bytes_.data() + start_; }

  private:
    std::vector<char> bytes_;
    std::size_t start_;
};

class SectorRange : public testing::TestWithParam<RangeCase> {};

TEST_P(SectorRange, ReadsExactlyTheRangeInWholeSectors) {
    const RangeCase& c = GetParam();
    const std::string content = Pattern(kDeviceBytes);
    MemoryDevice device(c.sectorBytes, content);
    CallerBuffer buffer(c.count, c.bufferOffset);
    DWORD done = 0;
    ASSERT_TRUE(win::backend::ReadSectorRange(device, c.sectorBytes, c.position, buffer.Data(),
                                              c.count, &done));
    // substr stops at the end of the content, so a range past the device's end expects the short
    // read: 5000 of 9000 bytes for PastTheEndOfTheDevice.
    const auto expected = content.substr(static_cast<std::size_t>(c.position), c.count);
    EXPECT_EQ(done, expected.size());
    EXPECT_TRUE(std::string(buffer.Data(), done) == expected);
    EXPECT_EQ(device.refused, 0);
}

TEST_P(SectorRange, WritesExactlyTheRangeAndKeepsTheRestOfItsSectors) {
    const RangeCase& c = GetParam();
    std::string content = Pattern(kDeviceBytes);
    MemoryDevice device(c.sectorBytes, content);
    CallerBuffer buffer(c.count, c.bufferOffset);
    const std::string written = Pattern(c.count, 7);
    std::memcpy(buffer.Data(), written.data(), c.count);
    // The bytes from position to the device's end, or 0 if position lies beyond it. A count above
    // this means the write cannot fit.
    const auto fits = static_cast<DWORD>(std::max<std::int64_t>(0, kDeviceBytes - c.position));
    DWORD done = 0;
    const BOOL ok = win::backend::WriteSectorRange(device, c.sectorBytes, c.position, buffer.Data(),
                                                   c.count, &done);
    EXPECT_EQ(device.refused, 0);
    if (c.count > fits) {
        // Past the end of the device: the write fails, as on the device itself.
        EXPECT_FALSE(ok);
        return;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(done, c.count);
    // Splices the written pattern into the expected content, so every byte outside [position,
    // position + count) must be unchanged, including bytes that share a sector with the range.
    content.replace(static_cast<std::size_t>(c.position), c.count, written);
    EXPECT_TRUE(device.Bytes() == content);
}

// Starts such as 1554 are not multiples of 512, so a partial first sector is exercised.
// LargerThanTheBounceBuffer asks for 1196032 bytes from 100, so its read gets the 266140 bytes up
// to the end and its write fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectorRange,
    testing::Values(RangeCase{"WholeSectors512", 512, 1024, 8192, 0},
                    RangeCase{"WholeSectors4096", 4096, 8192, 65536, 0},
                    RangeCase{"OddStart512", 512, 1554, 266240, 0},
                    RangeCase{"OddStart4096", 4096, 1554, 266240, 0},
                    RangeCase{"Sector518ChunkOn4096", 4096, 265216, 265216, 0},
                    RangeCase{"WholeStartPartialEnd", 4096, 4096, 10000, 0},
                    RangeCase{"InsideOneSector", 4096, 5000, 100, 0},
                    RangeCase{"UnalignedCallerBuffer", 512, 4096, 16384, 3},
                    RangeCase{"LargerThanTheBounceBuffer", 4096, 100, 1200000 / 4096 * 4096, 0},
                    RangeCase{"UpToTheEndOfTheDevice", 4096, kDeviceBytes - 5000, 5000, 0},
                    RangeCase{"PastTheEndOfTheDevice", 4096, kDeviceBytes - 5000, 9000, 0}));

// A bad sector under the range fails the whole transfer with the device's error; a write
// that must read a bad sector to keep the rest of it writes nothing there.
TEST(SectorRangeErrors, ABadSectorFailsTheTransfer) {
    const std::string content = Pattern(kDeviceBytes);
    MemoryDevice device(4096, content);
    // The bad range is the third 4096-byte sector, bytes 8192 to 12288.
    device.badBegin = 8192;
    device.badEnd = 12288;
    CallerBuffer buffer(8192, 0);
    DWORD done = 0;
    // Cleared so that the ERROR_CRC checked after the read can only have come from the read.
    win::SetLastError(win::ERROR_SUCCESS);
    // Bytes 6000 to 14192 span the sectors from 4096 to 16384, and those include the bad one.
    EXPECT_FALSE(win::backend::ReadSectorRange(device, 4096, 6000, buffer.Data(), 8192, &done));
    EXPECT_EQ(win::GetLastError(), win::ERROR_CRC);

    const std::string written(100, 'x');
    std::memcpy(buffer.Data(), written.data(), written.size());
    // These 100 bytes lie inside the bad sector. Keeping its other bytes needs reading that
    // sector, which fails, so the content must come out unchanged.
    EXPECT_FALSE(win::backend::WriteSectorRange(device, 4096, 9000, buffer.Data(), 100, &done));
    EXPECT_EQ(win::GetLastError(), win::ERROR_CRC);
    EXPECT_TRUE(device.Bytes() == content);
}

}  // namespace
