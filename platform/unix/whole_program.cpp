// sys::IsWholeProgram on the stand-in: a program of ours is an ELF file, and
// a whole one holds every part that its headers place in the file.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform.h"
#include "unix.h"

namespace {

// Checks that a path names an executable ELF file whose headers and loadable segments all fit in
// its real length. The entry function vets the file type and identification bytes, then picks
// 32-bit or 64-bit header types for one template that does the bounds checks. Reads give absolute
// offsets, so no step depends on a file position left by another, and a short read counts as
// failure.
bool ReadAt(int fd, void* data, std::size_t size, std::uint64_t at) {
    return pread(fd, data, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

// Whether count parts of the given size from `at` on lie within the file.
bool Within(std::uint64_t at, std::uint64_t count, std::uint64_t size, std::uint64_t fileSize) {
    // Keeps the subtraction below from wrapping. Dividing avoids the overflow that count * size
    // could have: with at 64, size 56 and a 400-byte file, 336 / 56 lets six parts fit, not seven.
    if (at > fileSize) return false;
    return size == 0 || count <= (fileSize - at) / size;
}

template <typename Header, typename ProgramHeader>
bool WholeElf(int fd, std::uint64_t fileSize) {
    Header header;
    if (!ReadAt(fd, &header, sizeof header, 0)) return false;
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
    // The table is read below as an array of ProgramHeader, so the entry size must match exactly.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ProgramHeader)) return false;
    if (!Within(header.e_phoff, header.e_phnum, header.e_phentsize, fileSize)) return false;
    if (header.e_shoff != 0 && !Within(header.e_shoff, header.e_shnum, header.e_shentsize, fileSize)) return false;
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), segments.size() * sizeof(ProgramHeader), header.e_phoff)) return false;
    for (const ProgramHeader& segment : segments) {
        // Uses the size in the file, as a segment may be larger in memory.
        if (segment.p_type == PT_LOAD && !Within(segment.p_offset, 1, segment.p_filesz, fileSize)) return false;
    }
    return true;
}

}  // namespace

namespace sys {

bool IsWholeProgram(const std::u16string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; S_ISREG then refuses it.
    const int fd = open(unixsys::HostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    unsigned char ident[EI_NIDENT] = {};
    bool whole = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 &&
                 ReadAt(fd, ident, sizeof ident, 0) && ident[EI_MAG0] == ELFMAG0 && ident[EI_MAG1] == ELFMAG1 &&
                 ident[EI_MAG2] == ELFMAG2 && ident[EI_MAG3] == ELFMAG3 && ident[EI_DATA] == ELFDATA2LSB;
    if (whole) {
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        whole = ident[EI_CLASS] == ELFCLASS64   ? WholeElf<Elf64_Ehdr, Elf64_Phdr>(fd, size)
                : ident[EI_CLASS] == ELFCLASS32 ? WholeElf<Elf32_Ehdr, Elf32_Phdr>(fd, size)
                                                : false;
    }
    close(fd);
    return whole;
}

}  // namespace sys
