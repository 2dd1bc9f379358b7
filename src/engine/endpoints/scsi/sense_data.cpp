#include "engine/endpoints/scsi/sense_data.h"

#include <algorithm>

#include "engine/endpoints/scsi/big_endian.h"

namespace varnel {

namespace {

constexpr std::uint8_t kFixedCurrent = 0x70;
constexpr std::uint8_t kFixedDeferred = 0x71;
constexpr std::uint8_t kDescriptorCurrent = 0x72;
constexpr std::uint8_t kDescriptorDeferred = 0x73;
constexpr std::uint8_t kInformationDescriptor = 0x00;
constexpr std::size_t kHeaderBytes = 8;  // up to and with the additional sense length

// The buffer cut to the length the sense data gives itself in byte 7.
std::span<const std::uint8_t> OwnLength(std::span<const std::uint8_t> sense) {
    if (sense.size() < kHeaderBytes) {
        return sense;
    }
    return sense.first(std::min(sense.size(), kHeaderBytes + sense[7]));
}

std::uint8_t ByteAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : 0;
}

void DecodeFixed(std::span<const std::uint8_t> sense, SenseData& data) {
    data.key = static_cast<SenseKey>(ByteAt(sense, 2) & 0x0F);
    data.asc = ByteAt(sense, 12);
    data.ascq = ByteAt(sense, 13);
    const bool valid = (sense[0] & 0x80) != 0;
    if (valid && sense.size() >= 7) {
        data.information = LoadBigEndian(&sense[3], 4);
    }
}

void DecodeDescriptors(std::span<const std::uint8_t> sense, SenseData& data) {
    data.key = static_cast<SenseKey>(ByteAt(sense, 1) & 0x0F);
    data.asc = ByteAt(sense, 2);
    data.ascq = ByteAt(sense, 3);
    // Each descriptor: its type, the count of bytes that follow, those bytes. The information
    // descriptor holds VALID in its byte 2 and the 8-byte field from its byte 4 on.
    for (std::size_t at = kHeaderBytes; at + 2 <= sense.size(); at += 2 + sense[at + 1]) {
        const std::span<const std::uint8_t> descriptor = sense.subspan(at);
        if (descriptor[0] == kInformationDescriptor && descriptor[1] >= 10 &&
            descriptor.size() >= 12 && (descriptor[2] & 0x80) != 0) {
            data.information = LoadBigEndian(&descriptor[4], 8);
            return;
        }
    }
}

}  // namespace

SenseData DecodeSense(std::span<const std::uint8_t> sense) {
    SenseData data;
    if (sense.empty()) {
        return data;
    }
    const std::uint8_t responseCode = sense[0] & 0x7F;
    sense = OwnLength(sense);
    switch (responseCode) {
        case kFixedCurrent:
        case kFixedDeferred:
            DecodeFixed(sense, data);
            break;
        case kDescriptorCurrent:
        case kDescriptorDeferred:
            DecodeDescriptors(sense, data);
            break;
        default:
            return data;
    }
    data.present = true;
    data.deferred = responseCode == kFixedDeferred || responseCode == kDescriptorDeferred;
    return data;
}

}  // namespace varnel
