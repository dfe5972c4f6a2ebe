// RegisterSchemeWithDesktop on Win32. Under Wine, links clicked on the Linux
// desktop go to this prefix's own shell (the loader running `start`), which
// runs what the Wine registry holds for the scheme. On Windows itself, and
// wherever Wine's exports are missing, it does nothing.
//
// Wine is told apart by the export wine_get_version of its ntdll. The prefix is
// WINECONFIGDIR, the loader WINELOADER and the home folder WINEHOMEDIR, which
// Wine puts into every process's environment; Wine's own kernel32 exports turn
// Windows paths into Unix paths and back (Z: need not be the Unix root).
#include "desktop_entry.h"
#include "win.h"

namespace {

using UnixFileName = char*(CDECL*)(LPCWSTR);
using DosFileName = WCHAR*(CDECL*)(LPCSTR);

std::wstring Variable(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// Unix paths and file contents are UTF-8; Wine hands the Unix environment over
// as UTF-16.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string Utf8(const std::u16string& text) { return Utf8(std::wstring(winsys::Wide(text))); }

std::wstring Wide(const std::string& utf8) {
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::u16string Utf16(const std::string& utf8) { return winsys::FromWide(Wide(utf8).c_str()); }

std::string LastError() { return Utf8(sys::StatusText(static_cast<std::int32_t>(GetLastError()))); }

class Wine {
public:
    Wine() {
        HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        toUnix_ = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
        toDos_ = reinterpret_cast<DosFileName>(reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_dos_file_name")));
    }
    static bool Running() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }
    bool HasPathExports() const { return toUnix_ && toDos_; }

    // A Windows path, also in the "\??\Z:\..." form of Wine's variables.
    std::string UnixPath(const std::wstring& windowsPath) const {
        if (windowsPath.empty()) return {};
        char* path = toUnix_(windowsPath.c_str());
        if (!path) return {};
        std::string unixPath(path);
        HeapFree(GetProcessHeap(), 0, path);
        return unixPath;
    }
    std::wstring DosPath(const std::string& unixPath) const {
        WCHAR* path = toDos_(unixPath.c_str());
        if (!path) return {};
        std::wstring dosPath(path);
        HeapFree(GetProcessHeap(), 0, path);
        return dosPath;
    }

private:
    UnixFileName toUnix_ = nullptr;
    DosFileName toDos_ = nullptr;
};

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_); }
    HANDLE get() const { return handle_; }
    bool Close() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }
private:
    HANDLE handle_;
};

// The desktop's files, reached through Wine's mapping of Unix paths.
class WineFiles : public desktop::Files {
public:
    explicit WineFiles(const Wine& wine) : wine_(wine) {}

    desktop::FileText Read(const std::string& path) override {
        desktop::FileText file;
        const std::wstring dos = wine_.DosPath(path);
        if (dos.empty()) {
            file.failure = "Wine has no Windows path for it";
            return file;
        }
        Handle in(CreateFileW(dos.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (in.get() == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) file.failure = LastError();
            return file;
        }
        file.exists = true;
        char buffer[1 << 14];
        for (DWORD got = 0;;) {
            if (!ReadFile(in.get(), buffer, sizeof buffer, &got, nullptr)) {
                file.failure = LastError();
                break;
            }
            if (got == 0) break;
            file.text.append(buffer, got);
        }
        return file;
    }

    std::string Write(const std::string& path, const std::string& text) override {
        const std::wstring dos = wine_.DosPath(path);
        if (dos.empty()) return "Wine has no Windows path for it";
        const std::size_t slash = dos.find_last_of(L"\\/");
        if (slash != std::wstring::npos) MakeFolders(dos.substr(0, slash));
        const std::wstring temporary = dos + L".velqor-" + std::to_wstring(GetCurrentProcessId());
        Handle out(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (out.get() == INVALID_HANDLE_VALUE) return LastError();
        DWORD wrote = 0;
        bool ok = WriteFile(out.get(), text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) &&
                  wrote == text.size() && FlushFileBuffers(out.get());
        std::string failure = ok ? std::string() : LastError();
        if (!out.Close() && ok) failure = LastError(), ok = false;
        if (ok && !MoveFileExW(temporary.c_str(), dos.c_str(), MOVEFILE_REPLACE_EXISTING)) failure = LastError(), ok = false;
        if (!ok) DeleteFileW(temporary.c_str());
        return failure;
    }

    // A Unix program started from Wine gets no handle to wait on: the
    // refresh runs on while the patch goes on.
    void RefreshDatabase(const std::string& folder) override {
        for (const char* tool : {"/usr/bin/update-desktop-database", "/usr/local/bin/update-desktop-database"}) {
            const std::wstring program = wine_.DosPath(tool);
            if (program.empty() || GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
            std::wstring line = Quoted(program) + L" " + Quoted(Wide(folder));
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process)) {
                if (process.hThread) CloseHandle(process.hThread);
                if (process.hProcess) CloseHandle(process.hProcess);
            }
            return;
        }
    }

private:
    const Wine& wine_;

    // One argument as the command-line parser splits it back out: in quotes,
    // backslashes doubled where a quote follows them.
    static std::wstring Quoted(const std::wstring& argument) {
        std::wstring out = L"\"";
        std::size_t backslashes = 0;
        for (wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
            } else {
                out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
                backslashes = 0;
            }
            out += c;
        }
        out.append(backslashes, L'\\');
        return out + L"\"";
    }

    static void MakeFolders(const std::wstring& folder) {
        for (std::size_t at = folder.find_first_of(L"\\/", 3);; at = folder.find_first_of(L"\\/", at + 1)) {
            CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
            if (at == std::wstring::npos) break;
        }
    }
};

}  // namespace

namespace sys {

std::u16string RegisterSchemeWithDesktop(const std::u16string& scheme) {
    if (!Wine::Running()) return {};
    const std::string name = Utf8(scheme);
    auto fail = [&](const std::string& why) { return Utf16(desktop::FailureText(name, why)); };
    try {
        Wine wine;
        if (!wine.HasPathExports()) return fail("this Wine does not export wine_get_unix_file_name.");
        const std::string prefix = wine.UnixPath(Variable(L"WINECONFIGDIR"));
        if (prefix.empty()) return fail("WINECONFIGDIR does not name the Wine prefix.");
        const std::string loader = Utf8(Variable(L"WINELOADER"));
        if (loader.empty() || loader[0] != '/') return fail("WINELOADER does not name the Wine loader.");
        // Wine takes HOME out of the Windows environment and keeps it in WINEHOMEDIR.
        const desktop::Places places = desktop::PlacesFor(wine.UnixPath(Variable(L"WINEHOMEDIR")),
                                                          Utf8(Variable(L"XDG_DATA_HOME")),
                                                          Utf8(Variable(L"XDG_CONFIG_HOME")));
        const std::vector<std::string> command = {"env", "WINEPREFIX=" + prefix, "WINELOADER=" + loader, loader,
                                                  "start"};
        WineFiles files(wine);
        return Utf16(desktop::Register(files, places, name, command));
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace sys
