/*
 * Builds an in-memory disk image with a filled-in MBR partition table and a distinct pattern in
 * each partition.
 */
#include "support/partitioned_image.h"

#include "support/image_files.h"

namespace varnel {

namespace {

void PutLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        // Least significant byte first.
        bytes[at + k] = static_cast<char>(value >> (8 * k));
    }
}

}  // namespace

std::string MbrImage(std::size_t size, const std::vector<MbrPartition>& partitions) {
    std::string image(size, '\0');
    for (std::size_t k = 0; k < partitions.size(); ++k) {
        const MbrPartition& partition = partitions[k];
        // The partition table starts at byte 446 with 16-byte entries: type at +4, first sector at
        // +8, sector count at +12.
        const std::size_t entry = 446 + 16 * k;
        image[entry + 4] = '\x83';
        PutLittleEndian32(image, entry + 8, partition.first);
        PutLittleEndian32(image, entry + 12, partition.sectors);
        const std::size_t bytes = std::size_t{partition.sectors} * 512;
        image.replace(std::size_t{partition.first} * 512, bytes,
                      Pattern(bytes, static_cast<std::uint32_t>(k + 1)));
    }
    image[510] = '\x55';
    image[511] = '\xAA';
    return image;
}

}  // namespace varnel
