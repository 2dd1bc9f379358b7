/*
 * Builds and reads the 512-byte footer of a fixed virtual hard disk. MakeVhdFooter fills the
 * fields at fixed big-endian offsets, derives the geometry from the size, and stores the checksum
 * last, because it covers every other byte. ParseVhdFooter accepts bytes only when the cookie and
 * checksum match. VhdTimestampNow and NewVhdUniqueId supply the timestamp and identity that
 * MakeVhdFooter takes.
 */
#include "engine/endpoints/compressed/vhd_footer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "engine/endpoints/compressed/byte_order.h"

namespace varnel {

namespace {

constexpr char kCookie[] = "conectix";
constexpr std::uint32_t kFeatures = 0x00000002;  // the reserved bit, always set
constexpr std::uint32_t kVersion = 0x00010000;
constexpr std::uint64_t kFixedDataOffset = ~std::uint64_t{0};
// The creating application and host. "win " (with a version of 10.0) is what Windows writes
// for a disk it makes; readers that otherwise take the size from the geometry then take the
// current size field as it is, so the disk keeps the image's exact size.
constexpr char kCreatorApp[] = "win ";
constexpr std::uint32_t kCreatorVersion = 0x000A0000;
constexpr char kCreatorHost[] = "Wi2k";

// Field offsets.
constexpr std::size_t kFeaturesAt = 8, kVersionAt = 12, kDataOffsetAt = 16, kTimestampAt = 24,
                      kCreatorAppAt = 28, kCreatorVersionAt = 32, kCreatorHostAt = 36,
                      kOriginalSizeAt = 40, kCurrentSizeAt = 48, kGeometryAt = 56, kDiskTypeAt = 60,
                      kChecksumAt = 64, kUniqueIdAt = 68;

}  // namespace

VhdGeometry VhdGeometryFor(std::uint64_t size) {
    // Partial sectors are dropped and the count is capped. For 1 GiB this gives 2097152 sectors,
    // below the threshold, so 17 sectors per track yields 123361 and 121 heads. That is more than
    // 16, so 31 per track yields 67650, still at least 16384. Finally 63 per track yields 33288,
    // which gives 2080 cylinders, 16 heads and 63 sectors per track.
    std::uint64_t totalSectors = std::min<std::uint64_t>(size / 512, 65535ull * 16 * 255);
    std::uint64_t sectorsPerTrack, heads, cylinderTimesHeads;
    // Disks this large skip the search and always use 255 sectors per track and 16 heads.
    if (totalSectors >= 65535ull * 16 * 63) {
        sectorsPerTrack = 255;
        heads = 16;
        cylinderTimesHeads = totalSectors / sectorsPerTrack;
    } else {
        sectorsPerTrack = 17;
        cylinderTimesHeads = totalSectors / sectorsPerTrack;
        // Heads are the cylinders-times-heads count divided by 1024, rounded up, with at least 4.
        // For 10 MiB (20480 sectors) this gives 1204 / 1024, rounded up to 2, then raised to 4, so
        // the geometry is 301 cylinders, 4 heads and 17 sectors per track.
        heads = std::max<std::uint64_t>((cylinderTimesHeads + 1023) / 1024, 4);
        if (cylinderTimesHeads >= heads * 1024 || heads > 16) {
            sectorsPerTrack = 31;
            heads = 16;
            cylinderTimesHeads = totalSectors / sectorsPerTrack;
        }
        if (cylinderTimesHeads >= heads * 1024) {
            sectorsPerTrack = 63;
            heads = 16;
            cylinderTimesHeads = totalSectors / sectorsPerTrack;
        }
    }
    return {static_cast<std::uint16_t>(cylinderTimesHeads / heads),
            static_cast<std::uint8_t>(heads), static_cast<std::uint8_t>(sectorsPerTrack)};
}

std::uint32_t VhdChecksum(const std::uint8_t* footer) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kVhdFooterSize; ++i) {
        // The four checksum bytes are skipped, so the sum is the same whether that field is
        // already filled or not.
        if (i < kChecksumAt || i >= kChecksumAt + 4) {
            sum += footer[i];
        }
    }
    return ~sum;
}

VhdFooterBytes MakeVhdFooter(std::uint64_t size, std::uint32_t timestamp,
                             const std::array<std::uint8_t, 16>& uniqueId) {
    // Zero-initialised, so every byte not written below stays zero.
    VhdFooterBytes footer{};
    std::uint8_t* p = footer.data();
    std::memcpy(p, kCookie, 8);
    StoreBig(p + kFeaturesAt, kFeatures);
    StoreBig(p + kVersionAt, kVersion);
    StoreBig(p + kDataOffsetAt, kFixedDataOffset);
    StoreBig(p + kTimestampAt, timestamp);
    std::memcpy(p + kCreatorAppAt, kCreatorApp, 4);
    StoreBig(p + kCreatorVersionAt, kCreatorVersion);
    std::memcpy(p + kCreatorHostAt, kCreatorHost, 4);
    StoreBig(p + kOriginalSizeAt, size);
    StoreBig(p + kCurrentSizeAt, size);
    const VhdGeometry geometry = VhdGeometryFor(size);
    // The cylinders take two bytes, and heads and sectors per track follow at the next two
    // offsets.
    StoreBig(p + kGeometryAt, geometry.cylinders);
    p[kGeometryAt + 2] = geometry.heads;
    p[kGeometryAt + 3] = geometry.sectorsPerTrack;
    StoreBig(p + kDiskTypeAt, kVhdFixedDiskType);
    std::copy(uniqueId.begin(), uniqueId.end(), p + kUniqueIdAt);
    // The checksum is computed last, over all the fields written above.
    StoreBig(p + kChecksumAt, VhdChecksum(p));
    return footer;
}

std::uint32_t VhdTimestampNow() {
    using namespace std::chrono;
    const sys_seconds epoch2000 = sys_days{year{2000} / January / 1};
    const auto seconds = duration_cast<std::chrono::seconds>(system_clock::now() - epoch2000);
    // A clock set before 2000 yields 0 rather than a negative count.
    return static_cast<std::uint32_t>(std::max<std::int64_t>(seconds.count(), 0));
}

std::array<std::uint8_t, 16> NewVhdUniqueId() {
    std::random_device random;
    std::array<std::uint8_t, 16> id{};
    for (auto& byte : id) {
        // Only the low byte of each random_device value is kept.
        byte = static_cast<std::uint8_t>(random());
    }
    // A random (version 4, variant 1) UUID.
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    // These bits mark the id as a random UUID: the high nibble of byte 6 is set to 4, and the top
    // two bits of byte 8 are set to binary 10.
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

std::optional<VhdFooter> ParseVhdFooter(const std::uint8_t* bytes) {
    // The checksum is recomputed from the same bytes and compared with the stored field. The bytes
    // must span at least the full 512-byte footer.
    if (std::memcmp(bytes, kCookie, 8) != 0 ||
        LoadBig<std::uint32_t>(bytes + kChecksumAt) != VhdChecksum(bytes)) {
        return std::nullopt;
    }
    VhdFooter footer;
    footer.features = LoadBig<std::uint32_t>(bytes + kFeaturesAt);
    footer.version = LoadBig<std::uint32_t>(bytes + kVersionAt);
    footer.dataOffset = LoadBig<std::uint64_t>(bytes + kDataOffsetAt);
    footer.timestamp = LoadBig<std::uint32_t>(bytes + kTimestampAt);
    footer.originalSize = LoadBig<std::uint64_t>(bytes + kOriginalSizeAt);
    footer.currentSize = LoadBig<std::uint64_t>(bytes + kCurrentSizeAt);
    footer.geometry = {LoadBig<std::uint16_t>(bytes + kGeometryAt), bytes[kGeometryAt + 2],
                       bytes[kGeometryAt + 3]};
    footer.diskType = LoadBig<std::uint32_t>(bytes + kDiskTypeAt);
    footer.checksum = LoadBig<std::uint32_t>(bytes + kChecksumAt);
    return footer;
}

}  // namespace varnel
