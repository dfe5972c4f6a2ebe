// velqor-version-record FILE: reads a program file's version record through
// the system's version API, as Explorer's Details tab does, prints it and
// checks it against what velqor.exe must carry. Exits 1 on any difference.
// The file is only read, so a 64-bit build checks the 32-bit velqor.exe.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// US English, Unicode: the one language block of the record.
constexpr WORD language = 0x0409, codePage = 1200;
constexpr const char* stringBlock = "\\StringFileInfo\\040904B0\\";

struct Expected {
    const char* name;
    const char* value;
};
const Expected strings[] = {
    {"CompanyName", "\\"},
    {"FileVersion", "1.00"},
    {"InternalName", "velqor"},
    {"OriginalFilename", "velqor.exe"},
    {"ProductName", "velqor"},
    {"ProductVersion", "1.00"},
};

int failures = 0;

void Check(bool ok, const char* what, const std::string& seen) {
    std::printf("%-18s %s%s\n", what, seen.c_str(), ok ? "" : "   <- wrong");
    if (!ok) ++failures;
}

std::string Version(DWORD high, DWORD low) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{HIWORD(high)}, unsigned{LOWORD(high)},
                  unsigned{HIWORD(low)}, unsigned{LOWORD(low)});
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velqor-version-record FILE\n");
        return 2;
    }
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        std::fprintf(stderr, "%s: no version record (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::vector<char> record(size);
    if (!GetFileVersionInfoA(argv[1], 0, size, record.data())) {
        std::fprintf(stderr, "%s: the version record cannot be read (error %lu)\n", argv[1], GetLastError());
        return 1;
    }

    // The numeric part: version numbers, operating system and file type.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
        std::fprintf(stderr, "%s: the version record has no numeric part\n", argv[1]);
        return 1;
    }
    std::string fileVersion = Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    std::string productVersion = Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    Check(fileVersion == "1.0.0.0", "file version", fileVersion);
    Check(productVersion == "1.0.0.0", "product version", productVersion);
    Check(fixed->dwFileOS == VOS_NT_WINDOWS32, "for", fixed->dwFileOS == VOS_NT_WINDOWS32 ? "Windows NT" : "other");
    Check(fixed->dwFileType == VFT_APP, "file type", fixed->dwFileType == VFT_APP ? "application" : "other");

    // The languages the texts are given in.
    WORD* translation = nullptr;
    if (!VerQueryValueA(record.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length)) {
        length = 0;
    }
    char languages[64] = "none";
    if (length >= 2 * sizeof(WORD)) {
        std::snprintf(languages, sizeof languages, "0x%04X, %u", unsigned{translation[0]}, unsigned{translation[1]});
    }
    Check(length == 2 * sizeof(WORD) && translation[0] == language && translation[1] == codePage, "translation",
          languages);

    // The texts, each under its name in the US English, Unicode block.
    for (const Expected& expected : strings) {
        std::string path = std::string(stringBlock) + expected.name;
        char* value = nullptr;
        std::string seen = "(missing)";
        if (VerQueryValueA(record.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value) {
            seen = value;
        }
        Check(seen == expected.value, expected.name, seen);
    }
    return failures == 0 ? 0 : 1;
}
