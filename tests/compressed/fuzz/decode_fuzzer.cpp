// libFuzzer target over detection and decoding: any input either decodes or raises EReadError;
// nothing else may happen. Decoding stops after a bound, so that a small file that claims a
// huge image does not take the run's time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compressed/memory_file.h"
#include "engine/endpoints/compressed/image_decoder.h"
#include "engine/errors.h"

namespace {

constexpr std::int64_t kMaxDecoded = 16 << 20;

void ReadSome(varnel::ImageDecoder& decoder, std::int64_t limit) {
    std::vector<std::uint8_t> buffer(1 << 16);
    std::int64_t decoded = 0;
    while (decoded < limit) {
        const std::size_t got = decoder.Read(buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        decoded += static_cast<std::int64_t>(got);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnel::MemoryFile file("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    try {
        const auto decoder = varnel::OpenImageDecoder(file);
        ReadSome(*decoder, kMaxDecoded);
        const std::int64_t middle = decoder->ImageSize().value_or(decoder->Position()) / 2;
        decoder->Seek(std::min(middle, kMaxDecoded));
        ReadSome(*decoder, 1 << 16);
        decoder->Seek(0);
        ReadSome(*decoder, 1 << 16);
        (void)decoder->CompressedPosition();
    } catch (const varnel::EReadError&) {
    }
    return 0;
}
