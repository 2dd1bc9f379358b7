// TFileStream over the layer: the three open modes, counts instead of exceptions, the size and
// the error texts.
#include "engine/endpoints/file_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "engine/errors.h"
#include "support/scoped_fault_plan.h"
#include "support/temp_dir.h"

using namespace varnel;

namespace {

// The file is opened shared for reading and writing. Size is asked after a four-byte read and must
// leave the position at 4, so the two-byte write lands on bytes 4 and 5 and the file becomes
// "0123ab6789".
TEST(FileStream, ReadsWritesAndMeasuresWithoutMovingThePosition) {
    TempDir dir;
    const std::string path = dir.WriteFile("image.img", "0123456789");
    TFileStream stream(path, fmOpenReadWriteShared);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(stream.Position(), 4);
    EXPECT_EQ(stream.Write("ab", 2), 2);
    stream.SetPosition(8);
    // From position 8 only two of the ten bytes are left, so an eight-byte read returns 2 with no
    // error, and the next read at the end returns 0.
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(stream.LastError(), 0u);
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    EXPECT_TRUE(stream.Flush());
    EXPECT_EQ(ReadWholeFile(path), "0123ab6789");
}

TEST(FileStream, AReadOnlyStreamReportsAFailedWriteAsZero) {
    TempDir dir;
    const std::string path = dir.WriteFile("image.img", "0123");
    TFileStream stream(path, fmOpenReadShared);
    EXPECT_EQ(stream.Write("ab", 2), 0);
    EXPECT_EQ(stream.LastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadWholeFile(path), "0123");
}

TEST(FileStream, AReadThatFailsPartWayIsAFailureAndTellsWhy) {
    TempDir dir;
    const std::string path = dir.WriteFile("image.img", std::string(100, 'x'));
    TFileStream stream(path, fmOpenReadShared);
    FaultPlan plan;
    // The planned fault makes bytes 50 to 60 of this file fail with ERROR_CRC. A hundred-byte read
    // from the start reaches into that span and returns 0, not a partial count.
    plan.badReads.push_back({path, 50, 60, true, win::ERROR_CRC});
    ScopedFaultPlan faults(plan);
    char buffer[100];
    EXPECT_EQ(stream.Read(buffer, 100), 0);
    EXPECT_EQ(stream.LastError(), win::ERROR_CRC);
}

TEST(FileStream, AReadAtTheEndIsShortWithoutAnError) {
    TempDir dir;
    const std::string path = dir.WriteFile("image.img", std::string(100, 'x'));
    TFileStream stream(path, fmOpenReadShared);
    char buffer[150];
    // A read past the end returns only the 100 bytes there and leaves LastError at ERROR_SUCCESS,
    // unlike the failed read above.
    EXPECT_EQ(stream.Read(buffer, 150), 100);
    EXPECT_EQ(stream.LastError(), win::ERROR_SUCCESS);
}

TEST(FileStream, CreateEmptiesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.WriteFile("image.img", "old");
    TFileStream stream(path, fmCreate);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(SystemErrorText, CutsTrailingFullStopsAndBlanks) {
    for (const win::DWORD code :
         {win::ERROR_FILE_NOT_FOUND, win::ERROR_ACCESS_DENIED, win::ERROR_DEVICE_IN_USE}) {
        // Each text must begin the full system message, be non-empty and end neither in a full
        // stop nor in a character below '!', which rules out blanks and control characters.
        const std::string text = SystemErrorText(code);
        const std::string full = win::FormatSystemMessage(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_TRUE(full.starts_with(text)) << code;
        EXPECT_NE(text.back(), '.') << code;
        EXPECT_GE(static_cast<unsigned char>(text.back()), '!') << code;
    }
#ifndef _WIN32
    // The host's own texts, and the layer's for a device that cannot be claimed.
    EXPECT_EQ(SystemErrorText(win::ERROR_FILE_NOT_FOUND), "No such file or directory");
    // On non-Windows hosts this text comes from the layer, since the host has no message for a
    // device that cannot be claimed.
    EXPECT_EQ(SystemErrorText(win::ERROR_DEVICE_IN_USE),
              "The device is in use by a mounted file system or by another program");
#endif
}

}  // namespace
