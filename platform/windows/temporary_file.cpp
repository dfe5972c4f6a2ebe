// win.h's files written whole beside their destination: the handler copy
// (file_copy.cpp) and, under Wine, the desktop's files (desktop.cpp). Wide
// functions throughout: a path may hold any character.
#include "shared/hex_text.h"
#include "win.h"

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);  // RtlGenRandom, advapi32

namespace winsys {

namespace {

constexpr std::size_t suffixDigits = 16;

std::u16string FolderOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string NameOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The path that an open handle's file has, as the system resolves it (a link
// followed, under Wine); empty when it cannot tell.
std::u16string FinalPath(HANDLE handle) {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(handle, reinterpret_cast<LPWSTR>(path.data()),
                                                 static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

bool SameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(reinterpret_cast<LPCWCH>(a.data()), static_cast<int>(a.size()),
                                reinterpret_cast<LPCWCH>(b.data()), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool IsTemporaryName(std::u16string_view name, std::u16string_view fileName, std::u16string_view mark) {
    if (name.size() != fileName.size() + mark.size() + suffixDigits) return false;
    if (name.substr(0, fileName.size()) != fileName || name.substr(fileName.size(), mark.size()) != mark) return false;
    for (char16_t c : name.substr(fileName.size() + mark.size())) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

HANDLE CreateTemporaryBeside(const std::u16string& path, std::u16string_view mark, std::u16string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[suffixDigits / 2] = {};
        if (!SystemFunction036(bytes, sizeof bytes)) return INVALID_HANDLE_VALUE;
        const std::string suffix = sys::HexText(bytes, sizeof bytes);
        temporary = path + std::u16string(mark) + std::u16string(suffix.begin(), suffix.end());
        HANDLE created = CreateFileW(Wide(temporary), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return created;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool OpenedAsNamed(HANDLE handle, const std::u16string& path) {
    const std::u16string folder = FolderOf(path), name = NameOf(path);
    // The folder as the system names it, links and all resolved.
    HANDLE folderHandle = CreateFileW(Wide(folder.empty() ? u"." : folder), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folderHandle == INVALID_HANDLE_VALUE) return false;
    std::u16string finalFolder = FinalPath(folderHandle);
    CloseHandle(folderHandle);
    const std::u16string final = FinalPath(handle);
    if (finalFolder.empty() || final.empty()) return false;
    if (finalFolder.back() != u'\\') finalFolder += u'\\';
    return final.size() == finalFolder.size() + name.size() && SameText(final.substr(0, finalFolder.size()), finalFolder) &&
           SameText(final.substr(finalFolder.size()), name);
}

void RemoveLeftoversBeside(const std::u16string& path, std::u16string_view mark) {
    const std::u16string folder = FolderOf(path), fileName = NameOf(path);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(path + std::u16string(mark) + u"*"), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::u16string name = FromWide(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTemporaryName(name, fileName, mark)) continue;
        // Opened for nobody else: fails while a write in progress holds it.
        HANDLE leftover = CreateFileW(Wide(folder + name), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (leftover == INVALID_HANDLE_VALUE) continue;
        // Deleted only when it is that very name: Windows opened a link itself,
        // Wine would have followed a Unix link, and would delete its target.
        // The name's letter case too: a link to a user's file whose name
        // differs only in case would pass the check that ignores it.
        const std::u16string final = FinalPath(leftover);
        if (OpenedAsNamed(leftover, folder + name) && final.size() >= name.size() &&
            final.substr(final.size() - name.size()) == name) {
            FILE_DISPOSITION_INFO disposition{TRUE};
            SetFileInformationByHandle(leftover, FileDispositionInfo, &disposition, sizeof disposition);
        }
        CloseHandle(leftover);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace winsys
