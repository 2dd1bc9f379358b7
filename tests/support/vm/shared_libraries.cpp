#include "support/vm/shared_libraries.h"

#include <elf.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace varnel {

namespace {

// True when the 64-bit ELF program names a dynamic loader (a PT_INTERP program header): it
// needs shared libraries. Throws for a file that is no 64-bit ELF program.
bool NamesDynamicLoader(const std::string& program) {
    const std::string bytes = ReadWholeFile(program);
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header || bytes.compare(0, SELFMAG, ELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error(program + " is no 64-bit program");
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        const std::size_t at = header.e_phoff + std::size_t{i} * header.e_phentsize;
        Elf64_Phdr entry;
        if (at + sizeof entry > bytes.size()) {
            break;
        }
        std::memcpy(&entry, bytes.data() + at, sizeof entry);
        if (entry.p_type == PT_INTERP) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> SharedLibraries(const std::string& program) {
    if (!NamesDynamicLoader(program)) {
        return {};
    }
    const CommandResult listed = RunCommand({"ldd", program});
    if (listed.exitCode != 0) {
        throw std::runtime_error("ldd cannot list the libraries of " + program);
    }
    // "\tlibc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x...)", "\t/lib64/ld-linux-x86-64.so.2
    // (0x...)", and the kernel's "linux-vdso.so.1 (0x...)", which is no file.
    std::vector<std::string> libraries;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("not found") != std::string::npos) {
            throw std::runtime_error(program + " needs a library this machine lacks:" + line);
        }
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word[0] == '/') {
                libraries.push_back(word);
                break;
            }
        }
    }
    return libraries;
}

}  // namespace varnel
