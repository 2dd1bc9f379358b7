// Moving a file's end to the handle's position: cut back or grown with zeros, as the system
// this layer stands for does it. Both backends.
#include <gtest/gtest.h>

#include <string>

#include "platform/winapi.h"
#include "support/scoped_handle.h"
#include "support/temp_dir.h"

using namespace varnel;
using namespace win;

namespace {

// One place to move the end to, and the content expected after writing "Z" there.
struct EndCase {
    const char* name;
    LONGLONG position;
    const char* after;  // the file's content afterwards
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndOfFile : public testing::TestWithParam<EndCase> {};

TEST_P(EndOfFile, EndsTheFileAtThePositionAndWritesGoOnThere) {
    const EndCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.WriteFile("image.zst", "abcdefgh");
    const ScopedHandle h{OpenShared(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING)};
    ASSERT_GE(h.Get(), 0);
    // The end is moved to wherever the handle points, so the position is set first.
    ASSERT_TRUE(SetFilePointerEx(h.Get(), c.position, nullptr, FILE_BEGIN));

    ASSERT_TRUE(SetEndOfFile(h.Get()));
    DWORD done = 0;
    // The "Z" lands at the position, which shows that moving the end did not move the handle's
    // position.
    ASSERT_TRUE(WriteFile(h.Get(), "Z", 1, &done, nullptr));

    // Flushes before the file is read back by its path, through a different route.
    ASSERT_TRUE(FlushFileBuffers(h.Get()));
    // The string is built with an explicit length, so the zeros in "abcdefgh\0\0Z" count. For
    // GrownWithZeros, position 10 gives 11 bytes, where a plain C string would stop after
    // "abcdefgh".
    EXPECT_EQ(ReadWholeFile(path), std::string(c.after, c.position + 1));
}

INSTANTIATE_TEST_SUITE_P(Positions, EndOfFile,
                         testing::Values(EndCase{"CutBack", 3, "abcZ"},
                                         EndCase{"CutToNothing", 0, "Z"},
                                         EndCase{"AtTheEnd", 8, "abcdefghZ"},
                                         EndCase{"GrownWithZeros", 10, "abcdefgh\0\0Z"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EndOfFile, AHandleWithoutWriteAccessIsRefused) {
    const TempDir dir;
    const std::string path = dir.WriteFile("image.zst", "abcdefgh");
    const ScopedHandle h{OpenShared(path, GENERIC_READ, OPEN_EXISTING)};
    ASSERT_GE(h.Get(), 0);
    ASSERT_TRUE(SetFilePointerEx(h.Get(), 2, nullptr, FILE_BEGIN));

    // A read-only handle may not change the file's length.
    EXPECT_FALSE(SetEndOfFile(h.Get()));

    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The refusal leaves all eight bytes in place.
    EXPECT_EQ(ReadWholeFile(path), "abcdefgh");
}

}  // namespace
