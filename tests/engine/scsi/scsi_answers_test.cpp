// INQUIRY and READ CAPACITY answers, whole, short and out of range.
#include "engine/endpoints/scsi/scsi_answers.h"

#include <gtest/gtest.h>

#include <string>

#include "bytes.h"

using namespace varnel;

namespace {

// A standard INQUIRY answer of `size` bytes for a disk with these identification fields
// (space-padded, as disks send them).
Bytes InquiryBytes(std::uint8_t byte0, const std::string& fields, std::size_t size) {
    // The answer is zero-filled. Byte 0 is set only when there is room for it.
    Bytes answer(size, 0);
    if (size > 0) {
        answer[0] = byte0;
    }
    // The identification fields start at byte 8 and are cut off at the answer's size. The sample
    // is 8 bytes of vendor, 16 of product and 4 of revision.
    for (std::size_t i = 0; i < fields.size() && 8 + i < size; ++i) {
        answer[8 + i] = static_cast<std::uint8_t>(fields[i]);
    }
    return answer;
}

// Byte 0 0x7F = 011 11111 gives qualifier 3 (top 3 bits) and type 0x1F (low 5 bits). At 20 bytes,
// only the first 4 product bytes, "scsi", arrive. Trailing spaces and NULs are trimmed. Inner
// spaces stay, and control bytes and bytes above 0x7F each become '?'.
TEST(ScsiAnswers, Inquiry) {
    const std::string linux = "Linux   scsi_debug      0191";
    const struct {
        const char* name;
        Bytes answer;
        std::uint8_t qualifier;
        std::uint8_t type;
        const char* vendor;
        const char* product;
        const char* revision;
    } cases[] = {
        {"a disk", InquiryBytes(0x00, linux, 96), 0, 0, "Linux", "scsi_debug", "0191"},
        {"no unit", InquiryBytes(0x7F, linux, 36), 3, 0x1F, "Linux", "scsi_debug", "0191"},
        {"padded with NULs",
         InquiryBytes(0x00,
                      std::string("ACME\0\0\0\0Disk\0\0\0\0\0\0\0\0\0\0\0\0"
                                  "1\0\0\0",
                                  28),
                      36),
         0, 0, "ACME", "Disk", "1"},
        {"ends in the product", InquiryBytes(0x00, linux, 20), 0, 0, "Linux", "scsi", ""},
        {"ends before the vendor", InquiryBytes(0x05, linux, 5), 0, 5, "", "", ""},
        {"nothing", {}, 0, 0, "", "", ""},
        {"control and high bytes",
         InquiryBytes(0x00, std::string("AB\x01\xC3 C  ", 8) + "Disk  Two       1.0 ", 36), 0, 0,
         "AB?? C", "Disk  Two", "1.0"},
    };
    for (const auto& c : cases) {
        const InquiryAnswer inquiry = ParseInquiry(c.answer);
        EXPECT_EQ(inquiry.peripheralQualifier, c.qualifier) << c.name;
        EXPECT_EQ(inquiry.deviceType, c.type) << c.name;
        EXPECT_EQ(inquiry.vendor, c.vendor) << c.name;
        EXPECT_EQ(inquiry.product, c.product) << c.name;
        EXPECT_EQ(inquiry.revision, c.revision) << c.name;
    }
}

// The defaults let a refused answer list only its name, bytes and usable = false.
struct CapacityCase {
    const char* name;
    Bytes answer;
    bool usable;
    std::uint64_t blockCount = 0;
    std::uint32_t blockLength = 0;
    bool protectionEnabled = false;
    std::uint8_t protectionType = 0;
};

void Check(const CapacityCase& c, const std::optional<ScsiCapacity>& capacity) {
    // ASSERT leaves this helper at once when presence is wrong, so the fields are never read from
    // an empty optional.
    ASSERT_EQ(capacity.has_value(), c.usable) << c.name;
    if (!capacity) {
        return;
    }
    EXPECT_EQ(capacity->blockCount, c.blockCount) << c.name;
    EXPECT_EQ(capacity->blockLength, c.blockLength) << c.name;
    EXPECT_EQ(capacity->protectionEnabled, c.protectionEnabled) << c.name;
    EXPECT_EQ(capacity->protectionType, c.protectionType) << c.name;
    // SizeBytes must equal block count times block length. The case bytes keep that product within
    // int64.
    EXPECT_EQ(capacity->SizeBytes(), static_cast<std::int64_t>(c.blockCount * c.blockLength))
        << c.name;
}

// The answer carries the last block's address, so the count is address + 1: 0x7FFF gives 0x8000
// and 0xFFFFFFFE gives 0xFFFFFFFF. Address 0xFFFFFFFF is refused ("ask (16)"). So is a block
// length of 0, and so is an answer under 8 bytes.
TEST(ScsiAnswers, ReadCapacity10) {
    const CapacityCase cases[] = {
        {"16 MiB of 512", Bytes{0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x02, 0x00}, true, 0x8000, 512},
        {"520-byte blocks", Bytes{0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x08}, true, 0x10000001,
         520},
        {"largest for (10)", Bytes{0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x10, 0x00}, true,
         0xFFFFFFFF, 4096},
        {"too large: ask (16)", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00}, false},
        {"block length 0", Bytes{0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00}, false},
        {"short", Bytes{0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00, 0x02}, false},
    };
    for (const CapacityCase& c : cases) {
        Check(c, ParseReadCapacity10(c.answer));
    }
}

// Bytes 0–7 are the last address, 8–11 the block length, and byte 12 holds protection. In byte 12,
// bit 0 is PROT_EN and bits 1–3 give the raw type field: 0x05 means enabled with field 2, and 0x02
// means field 1 without PROT_EN. 0x003FFFFFFFFFFFFF blocks × 512 = 2^63 − 512 still fits in int64.
// One block more reaches 2^63 and is refused, as is an all-FF address, whose + 1 overflows.
TEST(ScsiAnswers, ReadCapacity16) {
    const CapacityCase cases[] = {
        {"2 TiB and one block", Padded({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x02, 0x00}, 32), true,
         0x100000001, 512},
        {"520 without protection", Padded({0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0x02, 0x08}, 32),
         true, 0x1000, 520},
        {"type 1 protection", Padded({0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0x02, 0x00, 0x01}, 32),
         true, 0x1000, 512, true, 0},
        {"type 3 protection",
         Padded({0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0x02, 0x00, 0x05, 0x13}, 32), true, 0x1000,
         512, true, 2},
        {"type field without PROT_EN",
         Padded({0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0x02, 0x00, 0x02}, 32), true, 0x1000, 512,
         false, 1},
        {"ends before the protection byte", Bytes{0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0x02, 0x00},
         true, 0x1000, 512},
        {"largest byte count",
         Padded({0x00, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0x02, 0x00}, 32), true,
         0x003FFFFFFFFFFFFF, 512},
        {"byte count beyond 63 bits",
         Padded({0x00, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x02, 0x00}, 32), false},
        {"last block FFFF...",
         Padded({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}, 32), false},
        {"block length 0", Padded({0, 0, 0, 0, 0, 0, 0x0F, 0xFF}, 32), false},
        {"short", Bytes{0, 0, 0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0x02}, false},
    };
    for (const CapacityCase& c : cases) {
        Check(c, ParseReadCapacity16(c.answer));
    }
}

}  // namespace
