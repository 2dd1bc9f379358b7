/*
 * TFileStream owns one handle. Its constructors turn a mode word into CreateFileA access, sharing
 * and disposition, and raise EFOpenError or EFCreateError with the full path and the system's
 * text. Read and Write go through Transfer, which never raises and keeps the failure code in
 * lastError_ for LastError(). Position, size and flush are thin calls on the handle, and the
 * results of the seek calls are not checked. ClaimDevice and CheckDeviceClaim report a refusal
 * with the same open-error message.
 */
#include "engine/endpoints/file_stream.h"

#include "engine/errors.h"
#include "engine/format.h"
#include "platform/device_claim.h"

namespace varnel {

using namespace win;

namespace {

// One read or write of `count` bytes through `call`: the bytes moved, 0 on failure, with the
// failure's code in `lastError`. A read that stops at the end of the data is no failure: it
// delivers fewer bytes and `lastError` is 0.
template <typename Call>
std::int32_t Transfer(std::int32_t count, DWORD& lastError, Call call) {
    // A zero or negative count makes no call and leaves lastError untouched.
    if (count <= 0) {
        return 0;
    }
    DWORD done = 0;
    if (!call(static_cast<DWORD>(count), &done)) {
        lastError = GetLastError();
        return 0;
    }
    // Success clears the code, so a short read at the end of the data shows ERROR_SUCCESS rather
    // than a stale error.
    lastError = ERROR_SUCCESS;
    return static_cast<std::int32_t>(done);
}

// A folder refuses to open as a file with a plain "access denied": the message says what it is.
// The open's error stays the last error for whoever catches the exception.
bool IsFolder(const std::string& path, DWORD openError) {
    const bool folder = GetFileAttributesA(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY;
    // GetFileAttributesA can overwrite the last error, so the open's code is put back.
    SetLastError(openError);
    return folder;
}

}  // namespace

std::string SystemErrorText(DWORD errorCode) {
    std::string text = FormatSystemMessage(errorCode);
    // Trailing blanks, control characters and dots are cut off: "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!text.empty() && (static_cast<unsigned char>(text.back()) < '!' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode)
    : TFileStream(fileName, mode, 0) {}

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode, DWORD extraFlags)
    : fileName_(fileName) {
    // fmCreate shares nothing and uses CREATE_ALWAYS, so an existing file is emptied. It returns
    // before the mode-bit decoding below, which would misread 0xFFFF.
    if (mode == fmCreate) {
        handle_.Reset(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | extraFlags, 0));
        if (!handle_.IsOpen()) {
            // The code is taken at once, before the calls that build the message can change it.
            const DWORD error = GetLastError();
            throw EFCreateError(
                Format("Cannot create file \"%s\". %s", GetFullPathNameA(fileName).c_str(),
                       IsFolder(fileName, error) ? "It is a folder; name an image file in it"
                                                 : SystemErrorText(error).c_str()));
        }
        return;
    }
    // The low two bits select access: 0 is read, 1 is write-only (fmOpenWriteShared, 0x41, gives
    // GENERIC_WRITE alone) and 2 is read-write (0x42 gives both).
    const bool write = (mode & 0x0003) != 0;
    DWORD access = (mode & 0x0003) == (fmOpenWriteShared & 0x0003) ? 0 : GENERIC_READ;
    if (write) {
        access |= GENERIC_WRITE;
    }
    // Bits 0x00F0 select sharing: 0x20 (deny write) shares reading only, and every other value
    // shares reading and writing.
    const DWORD share = (mode & 0x00F0) == (fmOpenReadWriteDenyWrite & 0x00F0)
                            ? FILE_SHARE_READ
                            : FILE_SHARE_READ | FILE_SHARE_WRITE;
    handle_.Reset(CreateFileA(fileName.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | extraFlags, 0));
    if (!handle_.IsOpen()) {
        RaiseOpenError(GetLastError());
    }
}

void TFileStream::RaiseOpenError(DWORD error) const {
    throw EFOpenError(Format("Cannot open file \"%s\". %s", GetFullPathNameA(fileName_).c_str(),
                             IsFolder(fileName_, error) ? "It is a folder, not a file or a disk"
                                                        : SystemErrorText(error).c_str()));
}

void TFileStream::ClaimDevice() {
    if (!layer::ClaimDevice(handle_.Get())) {
        RaiseOpenError(GetLastError());
    }
}

void TFileStream::CheckDeviceClaim() const {
    if (!layer::CheckDeviceClaim(handle_.Get())) {
        RaiseOpenError(GetLastError());
    }
}

TFileStream::TFileStream(HANDLE handle, std::string name)
    : fileName_(std::move(name)), handle_(handle) {}

TFileStream::TFileStream(TFileStream&& other) noexcept = default;

TFileStream::~TFileStream() = default;

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
    return Transfer(count, lastError_, [&](DWORD wanted, DWORD* done) {
        return ReadFile(handle_.Get(), buffer, wanted, done, nullptr);
    });
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
    return Transfer(count, lastError_, [&](DWORD wanted, DWORD* done) {
        return WriteFile(handle_.Get(), buffer, wanted, done, nullptr);
    });
}

std::int64_t TFileStream::Position() const {
    LONGLONG position = 0;
    // A failed query leaves position at 0, so 0 is returned.
    SetFilePointerEx(handle_.Get(), 0, &position, FILE_CURRENT);
    return position;
}

void TFileStream::SetPosition(std::int64_t position) {
    SetFilePointerEx(handle_.Get(), position, nullptr, FILE_BEGIN);
}

bool TFileStream::CanSeek() const {
    LONGLONG position = 0;
    return SetFilePointerEx(handle_.Get(), 0, &position, FILE_CURRENT) != FALSE;
}

// Size saves the position, seeks to the end to learn the length, then seeks back. It takes three
// calls and is not atomic against other users of the handle.
std::int64_t TFileStream::Size() const {
    LONGLONG current = 0;
    LONGLONG end = 0;
    SetFilePointerEx(handle_.Get(), 0, &current, FILE_CURRENT);
    SetFilePointerEx(handle_.Get(), 0, &end, FILE_END);
    SetFilePointerEx(handle_.Get(), current, nullptr, FILE_BEGIN);
    return end;
}

bool TFileStream::Flush() {
    // lastError_ is set only on failure; a successful flush leaves the previous code.
    if (!FlushFileBuffers(handle_.Get())) {
        lastError_ = GetLastError();
        return false;
    }
    return true;
}

}  // namespace varnel
