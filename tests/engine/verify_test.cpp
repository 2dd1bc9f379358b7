// The verify pass and the image's hash after a copy: lost writes found to the sector, good
// copies verified, the hash of the image as it lies on the target, Stop during the read-back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/format.h"
#include "engine/job/copy_job.h"
#include "engine/job/imaging_job.h"
#include "engine/verify/chunk_digests.h"
#include "engine/verify/read_back.h"
#include "platform/image_hash.h"
#include "support/fake_window.h"
#include "support/image_files.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

constexpr std::int64_t kMiB = 1048576;
constexpr std::int64_t kChunkSectors = 512;

// The SHA-256 of `bytes` in hexadecimal, from the system's hash in one call.
std::string Sha256Of(const std::string& bytes) {
    layer::Sha256 sha;
    layer::Sha256::Digest digest{};
    EXPECT_TRUE(sha.Update(bytes.data(), bytes.size()));
    EXPECT_TRUE(sha.Finish(&digest));
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += Format("%02x", byte);
    }
    return text;
}

class VerifyFiles : public testing::Test {
  protected:
    TempDir folder;
    std::string source = folder.File("source.img");
    std::string target = folder.File("target.img");
    FakeWindow window;

    CopyResult Copy(const std::string& input, std::int32_t sectorSize, std::int64_t start,
                    CopyOptions options) {
        folder.WriteFile("source.img", input);
        folder.WriteFile("target.img", "");
        return CopySectors(window, source, target, static_cast<std::int64_t>(input.size()),
                           sectorSize, start, options);
    }
};

TEST(Sha256, KnownAnswer) {
    EXPECT_EQ(Sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// What the digest of a chunk must notice: the faults of media that lose or misplace writes.
TEST(ChunkDigests, ChangeWhenASectorChangesOrMoves) {
    const std::string image = Pattern(2 * kChunkSectors * 512);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
    const std::uint64_t good = varnel::SectorsDigest(0, bytes, kChunkSectors);

    std::string flipped = image;
    flipped[300 * 512 + 17] ^= 0x01;
    std::string swapped = image;
    std::swap_ranges(swapped.begin() + 3 * 512, swapped.begin() + 4 * 512,
                     swapped.begin() + 9 * 512);
    std::string zeroed = image;
    std::fill(zeroed.begin() + 100 * 512, zeroed.begin() + 101 * 512, '\0');
    for (const std::string& changed : {flipped, swapped, zeroed}) {
        EXPECT_NE(varnel::SectorsDigest(0, reinterpret_cast<const std::uint8_t*>(changed.data()),
                                        kChunkSectors),
                  good);
    }
    // The second chunk's bytes at the first chunk's place (a medium that wraps).
    EXPECT_NE(varnel::SectorsDigest(0, bytes + kChunkSectors * 512, kChunkSectors),
              varnel::SectorsDigest(kChunkSectors, bytes + kChunkSectors * 512, kChunkSectors));

    // Recorded in pieces and out of order, a chunk's digest is the one of its whole.
    varnel::ChunkDigests digests(2 * kChunkSectors);
    digests.Record(700, bytes + 700 * 512, 324);
    digests.Record(10, bytes + 10 * 512, 690);
    digests.Record(0, bytes, 10);
    EXPECT_EQ(digests.Recorded(0), good);
    EXPECT_EQ(digests.Recorded(1),
              varnel::SectorsDigest(kChunkSectors, bytes + kChunkSectors * 512, kChunkSectors));
}

struct LostWriteCase {
    const char* name;
    std::int32_t sectorSize;
    std::int64_t sourceSize;
    std::int64_t start;
    std::int64_t lostBegin;  // target bytes whose writes never land
    std::int64_t lostEnd;
    std::int64_t differing;       // sectors verify must count
    std::int64_t first;           // the target byte it must name
    std::int64_t badSector = -1;  // a source sector that cannot be read, or -1
};

void PrintTo(const LostWriteCase& c, std::ostream* os) {
    *os << c.name;
}

class LostWrites : public VerifyFiles, public testing::WithParamInterface<LostWriteCase> {};

TEST_P(LostWrites, FailVerifyNamingTheFirstSectorAndTheCount) {
    const LostWriteCase& c = GetParam();
    FaultPlan plan;
    plan.lostWrites.push_back({target, c.lostBegin, c.lostEnd});
    if (c.badSector >= 0) {
        const std::int64_t bad = c.start + c.badSector * c.sectorSize;
        plan.badReads.push_back({source, bad, bad + c.sectorSize, false, win::ERROR_CRC});
    }
    ScopedFaultPlan faults(plan);
    CopyOptions options;
    options.verify = true;
    try {
        Copy(Pattern(static_cast<std::size_t>(c.sourceSize)), c.sectorSize, c.start, options);
        FAIL() << "the verify passed";
    } catch (const varnel::EVerifyError& error) {
        EXPECT_EQ(
            error.Message(),
            c.differing == 1
                ? Format("Verify failed: 1 sector differs, at target byte %lld.",
                         static_cast<long long>(c.first))
                : Format("Verify failed: %lld sectors differ, the first at target byte %lld.",
                         static_cast<long long>(c.differing), static_cast<long long>(c.first)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostWrites,
    testing::Values(
        // A few bytes of one sector.
        LostWriteCase{"PartOfOneSector", 512, kMiB, 0, 300 * 512 + 100, 300 * 512 + 200, 1,
                      300 * 512},
        // Across the border of two chunks, with cut sectors and a start offset.
        LostWriteCase{"S520AcrossChunks", 520, 3 * kChunkSectors * 520 + 77, 5 * 520, 510 * 512,
                      515 * 512, 5, 510 * 512},
        // The last sector of the image, in a short last chunk.
        LostWriteCase{"LastSector", 522, 700 * 522, 0, 699 * 512, 700 * 512, 1, 699 * 512},
        // A whole chunk: its digest says only that it differs, the sectors say how many.
        LostWriteCase{"WholeChunk", 512, 4 * kMiB, 0, kMiB, kMiB + kChunkSectors * 512,
                      kChunkSectors, kMiB},
        // An unreadable sector, written as zeros, in the chunk of the lost write: the chunk is
        // read again around it.
        LostWriteCase{"BesideAnUnreadableSector", 520, 2 * kChunkSectors * 520, 0, 610 * 512,
                      611 * 512, 1, 610 * 512, 600}),
    [](const testing::TestParamInfo<LostWriteCase>& info) { return std::string(info.param.name); });

struct GoodCopyCase {
    const char* name;
    std::int32_t sectorSize;
    std::int64_t sourceSize;
    std::int64_t start;
    bool sparse;
};

void PrintTo(const GoodCopyCase& c, std::ostream* os) {
    *os << c.name;
}

class GoodCopies : public VerifyFiles, public testing::WithParamInterface<GoodCopyCase> {};

TEST_P(GoodCopies, VerifyAndHashTheImageOnTheTarget) {
    const GoodCopyCase& c = GetParam();
    // Zeros in the middle, so that a sparse target has a hole there.
    std::string input = Pattern(static_cast<std::size_t>(c.sourceSize));
    std::fill(input.begin() + c.sourceSize / 3, input.begin() + c.sourceSize / 3 + 2 * kMiB, '\0');
    CopyOptions options;
    options.verify = true;
    options.hash = true;
    options.sparseTarget = c.sparse;
    const CopyResult result = Copy(input, c.sectorSize, c.start, options);

    const std::string image = ReadWholeFile(target);
    EXPECT_TRUE(SameBytes(image, ExpectedTarget(input, c.start, c.sectorSize, "")));
    EXPECT_TRUE(result.verified);
    EXPECT_EQ(result.sha256, Sha256Of(image));
    EXPECT_EQ(window.Gauge().Progress(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoodCopies,
    testing::Values(GoodCopyCase{"S512", 512, 9 * kMiB, 0, false},
                    GoodCopyCase{"S520WithStart", 520, 9 * kMiB + 333, 7 * 520 + 3, false},
                    GoodCopyCase{"S512SparseTarget", 512, 9 * kMiB, 0, true}),
    [](const testing::TestParamInfo<GoodCopyCase>& info) { return std::string(info.param.name); });

// Bad sectors make the copy write out of order: the hash then comes from reading the target
// back, and the sectors written as zeros verify as zeros.
TEST_F(VerifyFiles, UnreadableSectorsVerifyAsZerosAndAreHashed) {
    const std::string input = Pattern(3 * kMiB);
    FaultPlan plan;
    plan.badReads.push_back({source, kMiB + 4096, kMiB + 4096 + 1024, false, win::ERROR_CRC});
    ScopedFaultPlan faults(plan);
    CopyOptions options;
    options.verify = true;
    options.hash = true;
    const CopyResult result = Copy(input, 512, 0, options);

    EXPECT_EQ(result.unreadableSectors, 2);
    EXPECT_TRUE(result.verified);
    const std::string image = ReadWholeFile(target);
    EXPECT_EQ(image,
              ExpectedTarget(input, 0, 512, "", {(kMiB + 4096) / 512, (kMiB + 4096) / 512 + 1}));
    EXPECT_EQ(result.sha256, Sha256Of(image));
    EXPECT_EQ(CompletionMessage(result),
              "Disk image complete!\n2 unreadable sectors were written as zeros.\nVerified.");
}

// A window that changes one source byte when the read-back begins: a source changed after
// the copy.
class SourceChangingWindow : public FakeWindow {
  public:
    explicit SourceChangingWindow(TempDir& folder) : folder_(folder) {}
    void SecondPassStarted(bool verifying) override {
        EXPECT_TRUE(verifying);
        std::string bytes = ReadWholeFile(folder_.File("source.img"));
        bytes[610 * 512] ^= 0x40;
        folder_.WriteFile("source.img", bytes);
    }

  private:
    TempDir& folder_;
};

// A chunk that differs while its source no longer reads as it was copied: the whole chunk
// counts, as nothing tells which of its sectors were written right.
TEST_F(VerifyFiles, ASourceThatChangedCountsTheWholeChunk) {
    const std::string input = Pattern(2 * kMiB);
    FaultPlan plan;
    plan.lostWrites.push_back({target, 600 * 512, 601 * 512});
    ScopedFaultPlan faults(plan);
    folder.WriteFile("source.img", input);
    folder.WriteFile("target.img", "");
    SourceChangingWindow changing(folder);
    CopyOptions options;
    options.verify = true;
    EXPECT_THROW(
        {
            try {
                CopySectors(changing, source, target, 2 * kMiB, 512, 0, options);
            } catch (const varnel::EVerifyError& error) {
                EXPECT_EQ(error.Message(),
                          "Verify failed: 512 sectors differ, the first at target byte 262144.");
                throw;
            }
        },
        varnel::EVerifyError);
}

TEST_F(VerifyFiles, StopDuringVerifyLeavesTheCopyComplete) {
    const std::string input = Pattern(9 * kMiB);
    // 36 chunks are copied, then the read-back reads blocks of 4 MiB: Stop before its second.
    window.onProcessMessages = [&](int n) {
        if (n == 37) {
            window.stop = true;  // seen at the top of the next step
        }
    };
    CopyOptions options;
    options.verify = true;
    options.hash = true;
    const CopyResult result = Copy(input, 512, 0, options);

    EXPECT_FALSE(result.stopped);
    EXPECT_TRUE(result.verifyStopped);
    EXPECT_FALSE(result.verified);
    EXPECT_EQ(result.readBackStoppedAt, 4 * kMiB);
    EXPECT_TRUE(result.sha256.empty());
    EXPECT_EQ(ReadWholeFile(target), ExpectedTarget(input, 0, 512, ""));
    EXPECT_EQ(CompletionMessage(result),
              "Disk image complete!\nVerify stopped at target byte 4194304: the image is not "
              "verified.");
}

TEST_F(VerifyFiles, HashAloneNeedsNoReadBack) {
    const std::string input = Pattern(2 * kMiB + 512);
    CopyOptions options;
    options.hash = true;
    int passes = 0;
    window.onProcessMessages = [&](int) { ++passes; };
    const CopyResult result = Copy(input, 512, 0, options);
    EXPECT_EQ(result.sha256, Sha256Of(ReadWholeFile(target)));
    EXPECT_EQ(passes, 9);  // the copy's chunks only
}

TEST_F(VerifyFiles, AResumedCopyIsNotVerified) {
    folder.WriteFile("copy.map", "");
    CopyOptions options;
    options.verify = true;
    options.mapPath = folder.File("copy.map");
    EXPECT_THROW(Copy(Pattern(kMiB), 512, 0, options), EMapError);
    EXPECT_EQ(ReadWholeFile(target), "");
}

}  // namespace
