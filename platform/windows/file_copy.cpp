// File copy, all or nothing. The copy is written into a temporary file beside
// the destination and renamed over it, so a copy that fails or is killed never
// stands under the destination's name (the patch takes an existing handler
// file as installed). The temporary file is made as win.h's
// CreateTemporaryBeside makes one: a random name, created anew (CREATE_NEW),
// held open, shared for nothing but its rename, until it has been renamed:
// what a killed copy left can be opened and so removed, a copy in progress
// cannot. Paths go to the wide functions: the program's own folder may hold
// any name, whatever the ANSI code page.
#include "shared/copy_error.h"
#include "win.h"

#include <vector>

namespace sys {

namespace {

constexpr char16_t temporaryMark[] = u".velqor-copy-";
// The temporary name is the destination's and this many characters more.
constexpr std::size_t temporaryLength = sizeof temporaryMark / sizeof temporaryMark[0] - 1 + 16;

[[noreturn]] void Fail(DWORD status, const std::u16string& source, const std::u16string& destination) {
    throw CopyError(static_cast<std::int32_t>(status), source, destination);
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

HANDLE OpenSource(const std::u16string& source) {
    return CreateFileW(winsys::Wide(source), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}


[[noreturn]] void FailOn(DWORD status, const char16_t* what, const std::u16string& path) {
    std::int32_t number = status == ERROR_PATH_NOT_FOUND                                       ? errPathNotFound
                          : status == ERROR_ACCESS_DENIED || status == ERROR_SHARING_VIOLATION ? errPermissionDenied
                          : status == ERROR_DISK_FULL || status == ERROR_HANDLE_DISK_FULL      ? errDiskFull
                                                                                               : errPathFileAccess;
    throw Error(number, what + path + u": " + StatusText(static_cast<std::int32_t>(status)));
}

}  // namespace

bool ReadWholeFile(const std::u16string& path, std::string& bytes, std::size_t limit) {
    auto refuse = [&](const std::u16string& what) { throw Error(errPathFileAccess, u"Could not read " + path + u": " + what); };
    // Looked at before it is opened for reading: a FIFO opened so would hold
    // the patch up (under Wine), and a reparse point is opened as itself.
    Handle look(CreateFileW(winsys::Wide(path), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!look.valid()) {
        const DWORD status = GetLastError();
        if (status == ERROR_FILE_NOT_FOUND) return false;
        FailOn(status, u"Could not read ", path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(look.get()) != FILE_TYPE_DISK) refuse(u"it is a FIFO or a device, not a file.");
    if (!GetFileInformationByHandle(look.get(), &info)) FailOn(GetLastError(), u"Could not read ", path);
    // Wine follows a Unix link whatever the flags say: it is found by where
    // the opened file really is.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !winsys::OpenedAsNamed(look.get(), path)) {
        refuse(u"it is a symbolic link, which Velqor does not follow.");
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) refuse(u"it is a folder.");
    const std::u16string tooLarge = u"it is larger than " + FromAnsi(std::to_string(limit)) + u" bytes.";
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) refuse(tooLarge);
    Handle in(CreateFileW(winsys::Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!in.valid()) FailOn(GetLastError(), u"Could not read ", path);
    // The same file as the one looked at: nothing was swapped in meanwhile.
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!GetFileInformationByHandle(in.get(), &opened)) FailOn(GetLastError(), u"Could not read ", path);
    if (opened.nFileIndexHigh != info.nFileIndexHigh || opened.nFileIndexLow != info.nFileIndexLow ||
        opened.dwVolumeSerialNumber != info.dwVolumeSerialNumber) {
        refuse(u"it was replaced while Velqor read it.");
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
        if (bytes.size() > limit) refuse(tooLarge);  // it grew while read
    }
}

void WriteWholeFile(const std::u16string& path, const std::string& bytes) {
    std::u16string temporary;
    Handle out(winsys::CreateTemporaryBeside(path, temporaryMark, temporary));
    if (!out.valid()) FailOn(GetLastError(), u"Could not write ", path);
    auto fail = [&](DWORD status) {
        out.close();
        DeleteFileW(winsys::Wide(temporary));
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
    if (!MoveFileExW(winsys::Wide(temporary), winsys::Wide(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(GetLastError());
    }
}

void FileCopy(const std::u16string& source, const std::u16string& destination) {
    Handle in(OpenSource(source));
    if (!in.valid()) Fail(GetLastError(), source, destination);

    std::u16string temporary;
    Handle out(winsys::CreateTemporaryBeside(destination, temporaryMark, temporary));
    if (!out.valid()) Fail(GetLastError(), source, destination);
    auto fail = [&](DWORD status) {
        out.close();
        DeleteFileW(winsys::Wide(temporary));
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
    if (!MoveFileExW(winsys::Wide(temporary), winsys::Wide(destination),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(GetLastError());
    }
}

void CheckCanCopyTo(const std::u16string& destination) {
    std::u16string temporary;
    HANDLE probe = winsys::CreateTemporaryBeside(destination, temporaryMark, temporary);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        DeleteFileW(winsys::Wide(temporary));  // one left by a crash goes with the next patch
        return;
    }
    const auto status = static_cast<std::int32_t>(GetLastError());
    throw Error(CopyErrorNumber(status), StatusText(status));
}

void RemoveUnfinishedCopies(const std::u16string& destination) {
    winsys::RemoveLeftoversBeside(destination, temporaryMark);
}

std::u16string CopyProblem(const std::u16string& source, const std::u16string& destination) {
    auto problem = [&](const std::u16string& why) {
        return u"Could not copy " + source + u" to " + destination + u": " + why;
    };
    // Windows takes paths of up to MAX_PATH - 1 characters; the copy is first
    // written under a longer name beside the destination.
    if (destination.size() + temporaryLength >= MAX_PATH) {
        return problem(u"the path is too long. Windows takes paths of at most " + FromAnsi(std::to_string(MAX_PATH - 1)) +
                       u" characters, and the copy is first written beside it under a name " +
                       FromAnsi(std::to_string(temporaryLength)) + u" characters longer.");
    }
    Handle in(OpenSource(source));
    if (!in.valid()) return problem(StatusText(static_cast<std::int32_t>(GetLastError())));
    const DWORD attributes = GetFileAttributesW(winsys::Wide(destination));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return problem(destination + u" is a folder.");
    }
    return {};
}

}  // namespace sys
