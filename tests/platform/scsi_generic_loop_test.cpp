// SCSI pass-through on a block device of the host: a loop device of the test's own. It takes
// no SCSI commands, so what is checked is what the Linux backend does before and around the
// kernel's SG_IO: the queue's limits in the adapter's descriptor, the call's refusals, and no
// command that could change the medium through a handle that has not claimed the device.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>

#include "platform/aligned_buffer.h"
#include "platform/device_claim.h"
#include "platform/scsi_pass_through.h"
#include "platform/winapi.h"
#include "support/loop_device.h"
#include "support/scoped_handle.h"

using namespace varnel;

using namespace win;

namespace {

std::uint64_t QueueNumber(const LoopDevice& loop, const std::string& name) {
    std::ifstream in("/sys/block/" + loop.Name() + "/queue/" + name);
    std::uint64_t value = 0;
    in >> value;
    return value;
}

struct SgCase {
    const char* name;
    DWORD access;
    bool claim;
    BYTE operationCode;  // READ(10) or WRITE(10) of one block
    DWORD blocks;
    DWORD error;
};

void PrintTo(const SgCase& c, std::ostream* os) {
    *os << c.name;
}

class GenericScsiOnLoop : public ::testing::TestWithParam<SgCase> {
  protected:
    void SetUp() override {
        if (!LoopDevice::Available()) {
            GTEST_SKIP() << LoopDevice::WhyUnavailable();
        }
    }
};

TEST_P(GenericScsiOnLoop, RefusesOrHandsTheCommandToTheKernel) {
    const SgCase& c = GetParam();
    LoopDevice loop;
    ScopedHandle handle(OpenShared(loop.Node(), c.access, OPEN_EXISTING));
    ASSERT_GE(handle.Get(), 0);
    if (c.claim) {
        ASSERT_TRUE(layer::ClaimDevice(handle.Get()));
    }
    const DWORD bytes = c.blocks * 512;
    AlignedBuffer data(bytes, 4096);
    layer::ScsiPassThroughDirect fields;
    fields.cdbLength = 10;
    fields.cdb = {c.operationCode,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  static_cast<BYTE>(c.blocks >> 8),
                  static_cast<BYTE>(c.blocks)};
    fields.dataIn = c.operationCode == 0x28 ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT;
    fields.dataTransferLength = bytes;
    fields.dataBuffer = data.Data();
    fields.timeOutValue = 10;
    fields.senseInfoLength = layer::kPassThroughSenseBytes;
    fields.senseInfoOffset = layer::kPassThroughSenseOffset;
    std::array<BYTE, layer::kPassThroughBufferSize> buffer{};
    layer::PutScsiPassThroughDirect(buffer.data(), fields);
    DWORD returned = 99;
    EXPECT_FALSE(DeviceIoControl(handle.Get(), IOCTL_SCSI_PASS_THROUGH_DIRECT, buffer.data(),
                                 layer::kPassThroughBufferSize, buffer.data(),
                                 layer::kPassThroughBufferSize, &returned, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(returned, 0u);
}

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr BYTE kRead10 = 0x28;
constexpr BYTE kWrite10 = 0x2A;

INSTANTIATE_TEST_SUITE_P(
    Cases, GenericScsiOnLoop,
    ::testing::Values(
        // The kernel's answer: a loop device takes no SCSI commands.
        SgCase{"ReadReachesTheKernel", kReadWrite, false, kRead10, 1, ERROR_INVALID_FUNCTION},
        SgCase{"WriteOfAClaimedDiskReachesTheKernel", kReadWrite, true, kWrite10, 1,
               ERROR_INVALID_FUNCTION},
        // The layer's: writing needs the claim, pass-through needs both rights.
        SgCase{"WriteOfAnUnclaimedDisk", kReadWrite, false, kWrite10, 1, ERROR_ACCESS_DENIED},
        SgCase{"OpenedForReadingOnly", GENERIC_READ, false, kRead10, 1, ERROR_ACCESS_DENIED},
        // 32 MiB: above a loop device's queue limit.
        SgCase{"AboveTheQueuesLimit", kReadWrite, false, kRead10, 65535, ERROR_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenericScsiLimits, AdapterDescriptorGivesTheQueuesLimits) {
    if (!LoopDevice::Available()) {
        GTEST_SKIP() << LoopDevice::WhyUnavailable();
    }
    LoopDevice loop;
    ScopedHandle handle(OpenShared(loop.Node(), GENERIC_READ, OPEN_EXISTING));
    ASSERT_GE(handle.Get(), 0);
    std::array<BYTE, STORAGE_PROPERTY_QUERY_SIZE> query{};
    layer::PutStoragePropertyQuery(query.data(), StorageAdapterProperty);
    std::array<BYTE, STORAGE_ADAPTER_DESCRIPTOR_SIZE> out{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, query.data(),
                                STORAGE_PROPERTY_QUERY_SIZE, out.data(), out.size(), &returned,
                                nullptr));
    EXPECT_EQ(returned, STORAGE_ADAPTER_DESCRIPTOR_SIZE);
    const layer::StorageAdapterLimits limits = layer::GetStorageAdapterLimits(out.data());
    EXPECT_EQ(limits.maximumTransferLength, QueueNumber(loop, "max_sectors_kb") * 1024);
    EXPECT_EQ(limits.maximumPhysicalPages, QueueNumber(loop, "max_segments"));
    EXPECT_EQ(limits.alignmentMask, QueueNumber(loop, "dma_alignment"));
    EXPECT_GT(limits.maximumTransferLength, 0u);
}

}  // namespace
