// File copy, all or nothing. The copy is written into a temporary file beside
// the destination and renamed over it, so a copy that fails or is killed never
// stands under the destination's name (the patch takes an existing handler
// file as installed). The temporary file has a random name and is created
// anew (CREATE_NEW), and is held open, shared for nothing but its rename,
// until it has been renamed: what a killed copy left can be opened and so
// removed, a copy in progress cannot.
#include "common/hex_text.h"
#include "win.h"

#include <vector>


extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);  // RtlGenRandom, advapi32

namespace sys {

namespace {

constexpr char temporaryMark[] = ".velqor-copy-";

[[noreturn]] void Fail(DWORD status, const std::u16string& source, const std::u16string& destination) {
    std::int32_t number = status == ERROR_PATH_NOT_FOUND                                       ? errPathNotFound
                          : status == ERROR_ACCESS_DENIED || status == ERROR_SHARING_VIOLATION ? errPermissionDenied
                                                                                               : errFileNotFound;
    throw Error(number, u"Could not copy " + source + u" to " + destination + u": " +
                            StatusText(static_cast<std::int32_t>(status)));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { if (valid()) CloseHandle(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void reset(HANDLE handle) { if (valid()) CloseHandle(handle_); handle_ = handle; }
    void close() { reset(INVALID_HANDLE_VALUE); }
private:
    HANDLE handle_;
};

std::string RandomSuffix() {
    unsigned char bytes[8] = {};
    if (!SystemFunction036(bytes, sizeof bytes)) return {};
    return HexText(bytes, sizeof bytes);
}

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

[[noreturn]] void FailOn(DWORD status, const char16_t* what, const std::u16string& path) {
    std::int32_t number = status == ERROR_PATH_NOT_FOUND                                       ? errPathNotFound
                          : status == ERROR_ACCESS_DENIED || status == ERROR_SHARING_VIOLATION ? errPermissionDenied
                          : status == ERROR_DISK_FULL || status == ERROR_HANDLE_DISK_FULL      ? errDiskFull
                                                                                               : errPathFileAccess;
    throw Error(number, what + path + u": " + StatusText(static_cast<std::int32_t>(status)));
}

}  // namespace

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
    // A reparse point is opened as itself, never followed.
    Handle in(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!in.valid()) {
        const DWORD status = GetLastError();
        if (status == ERROR_FILE_NOT_FOUND) return false;
        FailOn(status, u"Could not read ", path);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(in.get(), &info)) FailOn(GetLastError(), u"Could not read ", path);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        throw Error(errPathFileAccess, u"Could not read " + path + u": it is not a file");
    }
    bytes.clear();
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            FailOn(GetLastError(), u"Could not read ", path);
        }
        if (read == 0) return true;
        bytes.append(buffer.data(), read);
    }
}

void WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    const std::wstring to = Wide(path);
    std::wstring temporary;
    Handle out(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        const std::string suffix = RandomSuffix();
        if (suffix.empty()) FailOn(GetLastError(), u"Could not write ", path);
        temporary = to + Wide(FromAnsi(temporaryMark + suffix));
        HANDLE created = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            FailOn(GetLastError(), u"Could not write ", path);
        }
        out.reset(created);
    }
    if (!out.valid()) FailOn(ERROR_FILE_EXISTS, u"Could not write ", path);
    auto fail = [&](DWORD status) {
        out.close();
        DeleteFileW(temporary.c_str());
        FailOn(status, u"Could not write ", path);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(out.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)) {
            fail(GetLastError());
        }
        done += written;
    }
    if (!FlushFileBuffers(out.get())) fail(GetLastError());
    if (!MoveFileExW(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(GetLastError());
    }
}

void FileCopy(const std::u16string& source, const std::u16string& destination) {
    const std::string to = ToAnsi(destination);
    Handle in(CreateFileA(ToAnsi(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) Fail(GetLastError(), source, destination);

    std::string temporary;
    Handle out(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        const std::string suffix = RandomSuffix();
        if (suffix.empty()) Fail(GetLastError(), source, destination);
        temporary = to + temporaryMark + suffix;
        HANDLE created = CreateFileA(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            Fail(GetLastError(), source, destination);
        }
        out.reset(created);
    }
    if (!out.valid()) Fail(ERROR_FILE_EXISTS, source, destination);
    auto fail = [&](DWORD status) {
        out.close();
        DeleteFileA(temporary.c_str());
        Fail(status, source, destination);
    };

    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) fail(GetLastError());
        if (read == 0) break;
        for (DWORD done = 0; done < read;) {
            DWORD written = 0;
            if (!WriteFile(out.get(), buffer.data() + done, read - done, &written, nullptr)) fail(GetLastError());
            done += written;
        }
    }
    if (!FlushFileBuffers(out.get())) fail(GetLastError());
    // Renamed while still held open, so that no one takes it for a leftover.
    if (!MoveFileExA(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(GetLastError());
    }
}

void CheckCanCopyTo(const std::u16string& destination) {
    const std::string to = ToAnsi(destination);
    DWORD status = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && status == ERROR_FILE_EXISTS; ++attempt) {
        const std::string suffix = RandomSuffix();
        if (suffix.empty()) {
            status = GetLastError();
            break;
        }
        // Gone when closed, even when this process ends first.
        HANDLE probe = CreateFileA((to + temporaryMark + suffix).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            return;
        }
        status = GetLastError();
    }
    const std::int32_t number = status == ERROR_ACCESS_DENIED    ? errPermissionDenied
                                : status == ERROR_PATH_NOT_FOUND ? errPathNotFound
                                : status == ERROR_DISK_FULL      ? errDiskFull
                                                                 : errPathFileAccess;
    throw Error(number, StatusText(static_cast<std::int32_t>(status)));
}

void RemoveUnfinishedCopies(const std::u16string& destination) {
    const std::string to = ToAnsi(destination);
    const std::size_t slash = to.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((to + temporaryMark + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Opened for nobody else: fails while a copy in progress holds it.
        HANDLE leftover = CreateFileA((folder + found.cFileName).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (leftover != INVALID_HANDLE_VALUE) CloseHandle(leftover);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace sys
