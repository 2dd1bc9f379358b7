// Share modes of files: a handle that denies writing keeps every other writer out while it is
// open, and a file is not emptied by an open that its share mode refuses. Both backends.
#include <gtest/gtest.h>

#include <string>

#include "platform/winapi.h"
#include "support/scoped_handle.h"
#include "support/temp_dir.h"

using namespace varnel;
using namespace win;

namespace {

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The access, share mode and disposition of one CreateFileA call. The disposition defaults to
// opening the existing file, so most cases leave its content alone.
struct Open {
    DWORD access;
    DWORD share;
    DWORD disposition = OPEN_EXISTING;
};

struct ShareCase {
    const char* name;
    Open first;
    Open second;
    // Whether the second open must succeed while the first handle is still held.
    bool opens;
};

void PrintTo(const ShareCase& c, std::ostream* os) {
    *os << c.name;
}

HANDLE OpenWith(const std::string& path, const Open& open) {
    return CreateFileA(path.c_str(), open.access, open.share, nullptr, open.disposition,
                       FILE_ATTRIBUTE_NORMAL, 0);
}

class ShareModes : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareModes, LetInOnlyWhatTheOpenHandleShares) {
    const ShareCase& c = GetParam();
    const TempDir dir;
    const std::string path = dir.WriteFile("image.img", "what the first job wrote");
    // The first handle stays open for the whole test, so the second open is judged against its
    // share mode.
    const ScopedHandle first{OpenWith(path, c.first)};
    ASSERT_GE(first.Get(), 0);

    const ScopedHandle second{OpenWith(path, c.second)};

    EXPECT_EQ(second.Get() >= 0, c.opens);
    // A refused open must set ERROR_SHARING_VIOLATION and leave the content as written. For the
    // CREATE_ALWAYS case this shows the refusal comes before the file is emptied.
    if (!c.opens) {
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(ReadWholeFile(path), "what the first job wrote");
    }
}

// Refusals come from both sides. A second handle is kept out when the first does not share
// writing. It is also kept out when the second does not share writing while the first already
// writes. A first handle that only reads lets a write-denying opener in.
INSTANTIATE_TEST_SUITE_P(Opens, ShareModes,
                         testing::Values(ShareCase{"WriterDenyingWritesKeepsAWriterOut",
                                                   {kReadWrite, FILE_SHARE_READ},
                                                   {kReadWrite, kShareAll},
                                                   false},
                                         ShareCase{"WriterDenyingWritesKeepsACreatorOut",
                                                   {kReadWrite, FILE_SHARE_READ},
                                                   {kReadWrite, 0, CREATE_ALWAYS},
                                                   false},
                                         ShareCase{"WriterDenyingWritesLetsAReaderIn",
                                                   {kReadWrite, FILE_SHARE_READ},
                                                   {GENERIC_READ, kShareAll},
                                                   true},
                                         ShareCase{"WritersSharingWrites",
                                                   {kReadWrite, kShareAll},
                                                   {kReadWrite, kShareAll},
                                                   true},
                                         ShareCase{"AWriterKeepsOutOneThatDeniesWrites",
                                                   {kReadWrite, kShareAll},
                                                   {kReadWrite, FILE_SHARE_READ},
                                                   false},
                                         ShareCase{"AReaderLetsOneThatDeniesWritesIn",
                                                   {GENERIC_READ, kShareAll},
                                                   {kReadWrite, FILE_SHARE_READ},
                                                   true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first handle closes at the end of the inner scope. If closing did not release the file,
// reopening with the same write-denying mode would fail with a sharing violation.
TEST(ShareModes, TheFileIsFreeAgainWhenTheHandleCloses) {
    const TempDir dir;
    const std::string path = dir.WriteFile("image.img", "data");
    {
        const ScopedHandle first{OpenWith(path, {kReadWrite, FILE_SHARE_READ})};
        ASSERT_GE(first.Get(), 0);
    }
    // Same access and share mode as the closed handle. Both deny writing to others, so this open
    // succeeds only once no other handle holds the file.
    const ScopedHandle second{OpenWith(path, {kReadWrite, FILE_SHARE_READ})};
    EXPECT_GE(second.Get(), 0);
}

}  // namespace
