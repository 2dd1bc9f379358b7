// One image written to several targets at once through the fan-out stream: each target gets
// every write (its own part of the image, with its own patches), a target that fails is dropped
// with its name and byte while the others go on, and the stream fails only with the last one.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy/fan_out_stream.h"
#include "support/image_files.h"

using namespace varnel;

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// A target held in memory whose writes fail from byte `failFrom` on, and whose flush or finish
// fails when asked to; `slow` makes each write take a while, so that the others run ahead of it.
class MemoryTarget final : public ImageStream {
  public:
    MemoryTarget(std::string name, std::int64_t failFrom, bool failFlush, bool slow,
                 bool failFinish = false)
        : name_(std::move(name)),
          failFrom_(failFrom),
          failFlush_(failFlush),
          slow_(slow),
          failFinish_(failFinish) {}

    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* buffer, std::int32_t count) override {
        if (slow_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (position_ + count > failFrom_) {
            error_ = win::ERROR_CRC;
            return 0;
        }
        if (bytes_.size() < static_cast<std::size_t>(position_ + count)) {
            bytes_.resize(static_cast<std::size_t>(position_ + count));
        }
        bytes_.replace(static_cast<std::size_t>(position_), static_cast<std::size_t>(count),
                       static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    void SetPosition(std::int64_t position) override { position_ = position; }
    bool CanSeek() const override { return true; }
    bool Flush() override {
        error_ = win::ERROR_WRITE_FAULT;
        return !failFlush_;
    }
    bool Finish() override {
        ++finishes_;
        error_ = win::ERROR_WRITE_FAULT;
        return !failFinish_;
    }
    win::DWORD LastError() const override { return error_; }
    const std::string& FileName() const override { return name_; }

    const std::string& Bytes() const { return bytes_; }
    int Finishes() const { return finishes_; }

  private:
    std::string name_;
    std::int64_t failFrom_;
    bool failFlush_;
    bool slow_;
    bool failFinish_;
    int finishes_ = 0;
    std::string bytes_;
    std::int64_t position_ = 0;
    win::DWORD error_ = win::ERROR_SUCCESS;
};

struct TargetCase {
    std::int64_t failFrom = kNever;
    bool failFlush = false;
    bool slow = false;
    bool failFinish = false;
};

struct FanOutCase {
    const char* name;
    std::vector<TargetCase> targets;
    bool flushed;  // what Finish and then Flush say
    // Per target: the end of its failure, from its name on, or empty when it holds the whole
    // image.
    std::vector<std::string> failures;
};

void PrintTo(const FanOutCase& c, std::ostream* os) {
    *os << c.name;
}

class FanOutTest : public testing::TestWithParam<FanOutCase> {};

constexpr std::int32_t kWrite = 64 * 1024;
constexpr std::int32_t kWrites = 40;  // more than the shared buffers

TEST_P(FanOutTest, DropsAFailingTargetAndTheOthersGoOn) {
    const FanOutCase& c = GetParam();
    const std::string image = Pattern(kWrite * kWrites);
    std::vector<std::unique_ptr<MemoryTarget>> streams;
    std::vector<FanOutStream::Target> targets;
    for (const TargetCase& t : c.targets) {
        streams.push_back(std::make_unique<MemoryTarget>("target" + std::to_string(streams.size()),
                                                         t.failFrom, t.failFlush, t.slow,
                                                         t.failFinish));
        targets.push_back({streams.back().get(), kNever, {}, {}});
    }
    FanOutStream fan(std::move(targets));

    bool everyWriteTaken = true;
    for (std::int32_t k = 0; k < kWrites; ++k) {
        everyWriteTaken &= fan.Write(image.data() + k * kWrite, kWrite) == kWrite;
    }
    // As a copy ends: the targets' formats closed, then the last flush.
    EXPECT_EQ(fan.Finish(), c.flushed);
    EXPECT_EQ(fan.Flush(), c.flushed);

    EXPECT_EQ(everyWriteTaken,
              std::any_of(c.targets.begin(), c.targets.end(),
                          [](const TargetCase& t) { return t.failFrom == kNever; }));
    for (std::size_t k = 0; k < streams.size(); ++k) {
        const std::string failure = fan.FailureOf(k);
        EXPECT_EQ(failure.empty(), c.failures[k].empty()) << failure;
        EXPECT_NE(failure.find(c.failures[k]), std::string::npos) << failure;
        const std::int64_t held =
            std::min<std::int64_t>(c.targets[k].failFrom / kWrite * kWrite, image.size());
        EXPECT_EQ(fan.BytesWritten(k), held);
        // Finished once when it took every write.
        EXPECT_EQ(streams[k]->Finishes(), c.targets[k].failFrom == kNever ? 1 : 0);
        EXPECT_TRUE(
            SameBytes(streams[k]->Bytes(), image.substr(0, static_cast<std::size_t>(held))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FanOutTest,
    testing::Values(FanOutCase{"AllWell", {{}, {}, {}}, true, {"", "", ""}},
                    FanOutCase{"OneFailsHalfWay",
                               {{}, {20 * kWrite}, {}},
                               true,
                               {"", "target1\" at byte 1310720. ", ""}},
                    FanOutCase{"TheSlowOneFailsHalfWay",
                               {{kNever, false, true}, {}, {20 * kWrite + 1, false, true}},
                               true,
                               {"", "", "target2\" at byte 1310720. "}},
                    FanOutCase{"OneFailsToFlush", {{}, {kNever, true}}, true, {"", "target1\". "}},
                    FanOutCase{"OneFailsToFinish",
                               {{}, {kNever, false, false, true}},
                               true,
                               {"", "target1\" at byte 2621440. "}},
                    FanOutCase{"EveryOneFails",
                               {{3 * kWrite}, {30 * kWrite}},
                               false,
                               {"target0\" at byte 196608. ", "target1\" at byte 1966080. "}}));

// Each target gets its own part of the image with its own patches, and its recorder is told
// what it was written, sector by sector.
TEST(FanOutTargets, GetTheirOwnCutAndPatches) {
    constexpr std::int64_t kSectors = 16;
    const std::string image = Pattern(kSectors * 512);
    std::vector<SectorPatch> patches(1);
    patches[0].sector = 5;
    patches[0].bytes.fill(0xA5);
    std::string expectedCut = image.substr(0, 9 * 512);
    expectedCut.replace(5 * 512, 512, 512, '\xA5');
    MemoryTarget whole("whole", kNever, false, false);
    MemoryTarget cut("cut", kNever, false, false);
    std::string recorded(expectedCut.size(), '\0');
    std::int64_t recordedSectors = 0;
    FanOutStream fan({{&whole, kNever, {}, {}},
                      {&cut, 9 * 512, patches,
                       [&](std::int64_t first, const std::uint8_t* bytes, std::int64_t count) {
                           recorded.replace(static_cast<std::size_t>(first * 512),
                                            static_cast<std::size_t>(count * 512),
                                            reinterpret_cast<const char*>(bytes),
                                            static_cast<std::size_t>(count * 512));
                           recordedSectors += count;
                       }}});

    // Out of order, as a copy of a damaged source writes: the end first, then the rest.
    fan.SetPosition(8 * 512);
    fan.Write(image.data() + 8 * 512, 8 * 512);
    fan.SetPosition(0);
    fan.Write(image.data(), 8 * 512);
    ASSERT_TRUE(fan.Flush());

    EXPECT_TRUE(SameBytes(whole.Bytes(), image));
    EXPECT_TRUE(SameBytes(cut.Bytes(), expectedCut));
    EXPECT_TRUE(SameBytes(recorded, expectedCut));
    EXPECT_EQ(recordedSectors, 9);
    EXPECT_EQ(fan.BytesWritten(1), 9 * 512);
}

}  // namespace
