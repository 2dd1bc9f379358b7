/*
 * Builds a newc cpio archive in memory. Each Add call appends entries through AddEntry: a header,
 * the name and the data, each padded to four bytes. Finish appends the trailer entry and hands
 * over the bytes. directories_ remembers folders already written so that a shared parent appears
 * once, and nextInode_ gives each entry its own inode number.
 */
#include "support/vm/cpio_archive.h"

#include <cstdio>
#include <stdexcept>

namespace varnel {

namespace {

constexpr std::uint32_t kDirectoryMode = 0040000;
constexpr std::uint32_t kFileMode = 0100000;

void PadToFour(std::string& bytes) {
    // Pads after the 110-byte header plus the name: with the name "ab" and its NUL the size is
    // 113, so three zero bytes bring it to 116.
    bytes.append((4 - bytes.size() % 4) % 4, '\0');
}

// "/a/b" -> "a/b": the archive's names are relative to the root.
std::string ArchiveName(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        throw std::invalid_argument("a guest path must be absolute: " + path);
    }
    return path.substr(1);
}

}  // namespace

void CpioArchive::AddDirectory(const std::string& path) {
    const std::string name = ArchiveName(path);
    // Takes each prefix that ends at a slash, then the whole name: "lib/modules" yields "lib",
    // then "lib/modules"; "/" gives an empty name and adds nothing.
    for (std::size_t end = name.find('/');; end = name.find('/', end + 1)) {
        const std::string folder = name.substr(0, end);
        if (!folder.empty() && directories_.insert(folder).second) {
            AddEntry(folder, kDirectoryMode | 0755, {});
        }
        if (end == std::string::npos) {
            return;
        }
    }
}

void CpioArchive::AddFile(const std::string& path, std::string_view bytes,
                          std::uint32_t permissions) {
    const std::size_t slash = path.rfind('/');
    // A slash at 0 means a file directly under the root, such as "/init", which needs no folder.
    if (slash > 0) {
        AddDirectory(path.substr(0, slash));
    }
    AddEntry(ArchiveName(path), kFileMode | (permissions & 07777), bytes);
}

std::string CpioArchive::Finish() {
    AddEntry("TRAILER!!!", 0, {});
    return std::move(bytes_);
}

void CpioArchive::AddEntry(const std::string& name, std::uint32_t mode, std::string_view bytes) {
    // Magic, then thirteen 8-digit hexadecimal fields: inode, mode, uid, gid, links, mtime,
    // size, device major and minor, special-file major and minor, name size, checksum.
    const std::uint32_t fields[] = {nextInode_++,
                                    mode,
                                    0,
                                    0,
                                    (mode & kDirectoryMode) ? 2u : 1u,
                                    0,
                                    static_cast<std::uint32_t>(bytes.size()),
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint32_t>(name.size() + 1),
                                    0};
    // Each field is printed as exactly eight uppercase hex digits after the six-byte magic, giving
    // the fixed 110-byte header. Directories get a link count of 2 and files 1, and the name size
    // counts the closing NUL.
    bytes_ += "070701";
    for (const std::uint32_t field : fields) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", field);
        bytes_ += hex;
    }
    bytes_ += name;
    bytes_ += '\0';
    PadToFour(bytes_);
    bytes_ += bytes;
    PadToFour(bytes_);
}

}  // namespace varnel
