// The resources of varnel-backup.exe as Windows reads them: the version information, the icon
// and the manifest.
#include <gtest/gtest.h>

#include "test_window.h"

#include <string>
#include <vector>

using namespace varnel;

namespace {

// A string of the version information, read as the file's properties show it.
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // The block name is language 0804 followed by code page 936 written in hex (03a8), the same
    // pair the Translation entry is checked to hold.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080403a8\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
        return L"(none)";
    }
    // The returned length counts wide characters including the terminating null, so one is
    // dropped; the zero check above keeps this from going negative.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

}  // namespace

TEST(Win32Resources, VersionInformationIconAndManifest) {
    const char* program = VARNEL_BACKUP_PROGRAM;
    // A size of zero, when the file has no version information, leaves the vector empty and stops
    // the test at the next line.
    std::vector<char> info(GetFileVersionInfoSizeA(program, nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoA(program, 0, static_cast<DWORD>(info.size()), info.data()));
    EXPECT_EQ(VersionString(info, L"FileDescription"), L"对常规以及特殊磁盘做镜像");
    EXPECT_EQ(VersionString(info, L"FileVersion"), L"1.5.0.0");
    EXPECT_EQ(VersionString(info, L"ProductVersion"), L"1.5.0.0");

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // The entry holds one pair of WORDs, language then code page, which is 4 bytes.
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0804);  // Chinese (PRC)
    EXPECT_EQ(translation[1], 936);
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010005u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);

    // Loading as a data file maps the resources without running any of the program's code.
    const HMODULE file = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(FindResourceA(file, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)), nullptr);  // icon
    // Type 24 is the manifest type, and its data has no terminating null, so the text takes its
    // length from SizeofResource.
    const HRSRC manifest = FindResourceA(file, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(manifest, nullptr);
    const std::string text(static_cast<const char*>(LockResource(LoadResource(file, manifest))),
                           SizeofResource(file, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    // The manifest asks for the common controls library and per-monitor DPI awareness.
    EXPECT_NE(text.find("PerMonitorV2"), std::string::npos);
    FreeLibrary(file);
}
