// Linux backend: asking about a file by its name, renaming and deleting it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/linux/error_codes.h"
#include "platform/winapi.h"

namespace win {
namespace {

// Writes the folder that holds `path` to the disk, so that a rename in it is kept.
bool SyncFolderOf(const std::string& path) {
    // Finds the folder part: "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/",
    // because cutting before a leading slash would leave an empty name.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    // O_DIRECTORY makes the open fail when the name is not a folder, and a read-only descriptor is
    // enough for fsync on a folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On failure, errno still holds open's error, and the caller reports that.
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    // close can overwrite errno, so fsync's error is saved here and put back for the caller's
    // FailWithHostError.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

}  // namespace

DWORD GetFileAttributesA(const char* fileName) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder reports FILE_ATTRIBUTE_DIRECTORY. A null
    // name gives ERROR_INVALID_PARAMETER; any other failure gives stat's errno translated.
    if (fileName == nullptr || ::stat(fileName, &st) != 0) {
        SetLastError(fileName == nullptr ? ERROR_INVALID_PARAMETER
                                         : linux_backend::WindowsError(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL MoveFileExA(const char* existingFileName, const char* newFileName, DWORD flags) {
    if (existingFileName == nullptr || newFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without MOVEFILE_REPLACE_EXISTING, any entry at the new name refuses the move. lstat does
    // not follow links, so a dangling link counts as existing too.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
        struct stat st {};
        if (::lstat(newFileName, &st) == 0) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    // rename replaces an existing target in one step.
    if (::rename(existingFileName, newFileName) != 0) {
        return linux_backend::FailWithHostError(errno);
    }
    // Write-through syncs only the destination's folder, after the rename has already taken
    // effect, so FALSE here leaves the file under its new name.
    if ((flags & MOVEFILE_WRITE_THROUGH) != 0 && !SyncFolderOf(newFileName)) {
        return linux_backend::FailWithHostError(errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFileA(const char* fileName) {
    struct stat st {};
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // lstat keeps a link to a folder from counting as a folder, so unlink removes the link itself.
    // When lstat fails, unlink runs anyway and reports the error, such as ENOENT.
    if (::lstat(fileName, &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);  // a folder is no file
        return FALSE;
    }
    if (::unlink(fileName) != 0) {
        return linux_backend::FailWithHostError(errno);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win
