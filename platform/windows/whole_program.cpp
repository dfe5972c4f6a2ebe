// sys::IsWholeProgram on Win32: a Windows program (a PE image that says it is
// executable), whose headers and sections all lie within the file.
#include "win.h"

namespace {

// The offset travels in the OVERLAPPED, so no read depends on where the last one ended. A read
// that gets fewer bytes than asked counts as a failure, which is how a header cut off by the end
// of the file is found.
bool ReadAt(HANDLE file, void* data, DWORD size, LONGLONG at) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD read = 0;
    return ReadFile(file, data, size, &read, &where) && read == size;
}

bool WholeImage(HANDLE file, LONGLONG size) {
    IMAGE_DOS_HEADER dos;
    if (!ReadAt(file, &dos, sizeof dos, 0) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0) return false;
    DWORD signature = 0;
    IMAGE_FILE_HEADER header;
    if (!ReadAt(file, &signature, sizeof signature, dos.e_lfanew) || signature != IMAGE_NT_SIGNATURE) return false;
    const LONGLONG headerAt = dos.e_lfanew + static_cast<LONGLONG>(sizeof signature);
    if (!ReadAt(file, &header, sizeof header, headerAt)) return false;
    if (!(header.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) || header.NumberOfSections == 0) return false;
    const LONGLONG optionalAt = headerAt + static_cast<LONGLONG>(sizeof header);
    // The 32-bit and 64-bit optional headers differ in size and layout, so the magic is read alone
    // first to choose the structure.
    WORD magic = 0;
    if (!ReadAt(file, &magic, sizeof magic, optionalAt)) return false;
    DWORD headersSize = 0;
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        IMAGE_OPTIONAL_HEADER32 optional;
        if (header.SizeOfOptionalHeader < sizeof optional || !ReadAt(file, &optional, sizeof optional, optionalAt)) return false;
        headersSize = optional.SizeOfHeaders;
    } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        IMAGE_OPTIONAL_HEADER64 optional;
        if (header.SizeOfOptionalHeader < sizeof optional || !ReadAt(file, &optional, sizeof optional, optionalAt)) return false;
        headersSize = optional.SizeOfHeaders;
    } else {
        return false;
    }
    if (headersSize > size) return false;
    // The section table follows the optional header at its stated size, which may be larger than
    // the structure read above.
    const LONGLONG sectionsAt = optionalAt + header.SizeOfOptionalHeader;
    for (WORD i = 0; i < header.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        if (!ReadAt(file, &section, sizeof section, sectionsAt + i * static_cast<LONGLONG>(sizeof section))) return false;
        // Added in 64 bits: 0xFFFFFF00 + 0x200 would wrap to 0x100 in 32 bits and pass. A section
        // that ends exactly at the file's size is accepted.
        if (static_cast<LONGLONG>(section.PointerToRawData) + section.SizeOfRawData > size) return false;
    }
    // A program that was not stripped ends with its symbols and their names,
    // the length of which opens the names.
    if (header.PointerToSymbolTable != 0) {
        // Each symbol record takes 18 bytes: 10 symbols at offset 1000 put the names at 1180. The
        // length stored there counts its own four bytes.
        const LONGLONG namesAt = header.PointerToSymbolTable + static_cast<LONGLONG>(header.NumberOfSymbols) * 18;
        DWORD namesSize = 0;
        if (!ReadAt(file, &namesSize, sizeof namesSize, namesAt) || namesAt + namesSize > size) return false;
    }
    return true;
}

}  // namespace

namespace sys {

bool IsWholeProgram(const std::u16string& path) {
    // Writing is not shared, so a file that another handle holds open for writing cannot be opened
    // and counts as not whole.
    HANDLE file = CreateFileW(winsys::Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The order matters: GetFileSizeEx fills the size before WholeImage receives it.
    const bool whole = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && WholeImage(file, size.QuadPart);
    CloseHandle(file);
    return whole;
}

}  // namespace sys
