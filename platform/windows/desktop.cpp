// RegisterSchemeWithDesktop on Win32. Under Wine, links clicked on the Linux
// desktop go to the program that the scheme's command starts, the loader
// starting it directly in this prefix through a launcher in the prefix's
// folder (velqor-<scheme>.sh, run with /bin/sh): no `start` or ShellExecute
// comes between, which would expand %NAME% in the link with the environment,
// and the game starts a whole Wine process sooner. On Windows itself, and
// wherever Wine's exports are missing, it does nothing.
//
// Wine is told apart by the export wine_get_version of its ntdll. The prefix is
// WINECONFIGDIR, the loader WINELOADER and the home folder WINEHOMEDIR, which
// Wine puts into every process's environment; Wine's own kernel32 exports turn
// Windows paths into Unix paths and back (Z: need not be the Unix root).
//
// The files are written as the handler copy is (temporary_file.cpp). Wine
// shows a Unix link as the file it names: a mimeapps.list that is a link is
// written where the link leads, found with GetFinalPathNameByHandleW, and the
// link stays.
#include "shared/desktop_entry.h"
#include "win.h"

namespace {

using UnixFileName = char*(CDECL*)(LPCWSTR);
using DosFileName = WCHAR*(CDECL*)(LPCSTR);

// Texts are UTF-16 as everywhere in the program (std::u16string: the wchar_t
// string would bring a second string class into the executable).
std::u16string Variable(const char16_t* name) {
    auto wide = reinterpret_cast<LPCWSTR>(name);
    DWORD size = GetEnvironmentVariableW(wide, nullptr, 0);
    if (size == 0) return {};
    std::u16string value(size, u'\0');
    value.resize(GetEnvironmentVariableW(wide, reinterpret_cast<LPWSTR>(value.data()), size));
    return value;
}

// Unix paths and file contents are UTF-8; Wine hands the Unix environment over
// as UTF-16.
std::string Utf8(const std::u16string& text) {
    if (text.empty()) return {};
    auto wide = reinterpret_cast<LPCWCH>(text.data());
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::u16string Utf16(const std::string& utf8) {
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), reinterpret_cast<LPWSTR>(out.data()),
                        size);
    return out;
}

// A variable of the Unix environment, which Wine hands on, by its ASCII name.
std::string NamedVariable(const char* name) {
    std::u16string wide;
    for (const char* c = name; *c; ++c) wide += static_cast<char16_t>(*c);
    return Utf8(Variable(wide.c_str()));
}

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
    std::string UnixPath(const std::u16string& windowsPath) const {
        if (windowsPath.empty()) return {};
        char* path = toUnix_(winsys::Wide(windowsPath));
        if (!path) return {};
        std::string unixPath(path);
        HeapFree(GetProcessHeap(), 0, path);
        return unixPath;
    }
    std::u16string DosPath(const std::string& unixPath) const {
        WCHAR* path = toDos_(unixPath.c_str());
        if (!path) return {};
        std::u16string dosPath = winsys::FromWide(path);
        HeapFree(GetProcessHeap(), 0, path);
        return dosPath;
    }

private:
    UnixFileName toUnix_ = nullptr;
    DosFileName toDos_ = nullptr;
};

// The xdg-open that Linux browsers run: Wine keeps no Unix PATH for Windows
// programs, so the first of the usual places.
std::string XdgOpenPath(const Wine& wine) {
    for (const char* path : {"/usr/local/bin/xdg-open", "/usr/bin/xdg-open"}) {
        const std::u16string dos = wine.DosPath(path);
        if (dos.empty()) continue;
        const DWORD attributes = GetFileAttributesW(winsys::Wide(dos));
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
    }
    return {};
}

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

constexpr char16_t temporaryMark[] = u".velqor-write-";

// The desktop's files, reached through Wine's mapping of Unix paths.
class WineFiles : public desktop::Files {
public:
    explicit WineFiles(const Wine& wine) : wine_(wine) {}

    desktop::FileText Read(const std::string& path) override {
        desktop::FileText file;
        const std::u16string dos = wine_.DosPath(path);
        if (dos.empty()) {
            file.failure = "Wine has no Windows path for it";
            return file;
        }
        // What is there, looked at before it is opened for reading: a FIFO
        // opened for reading would hold the patch up.
        {
            Handle look(CreateFileW(winsys::Wide(dos), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (look.get() == INVALID_HANDLE_VALUE) {
                DWORD error = GetLastError();
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) file.failure = LastError();
                return file;
            }
            file.exists = true;
            BY_HANDLE_FILE_INFORMATION info{};
            if (GetFileType(look.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(look.get(), &info) ||
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                file.regular = false;
                return file;
            }
            file.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        }
        Handle in(CreateFileW(winsys::Wide(dos), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (in.get() == INVALID_HANDLE_VALUE) {
            file.failure = LastError();
            return file;
        }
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

    std::string Write(const std::string& path, const std::string& text, desktop::Link link) override {
        std::u16string target = wine_.DosPath(path);
        if (target.empty()) return "Wine has no Windows path for it";
        if (link == desktop::Link::Follow) target = WhereItLeads(target);
        const std::size_t slash = target.find_last_of(u"\\/");
        if (slash != std::u16string::npos) MakeFolders(target.substr(0, slash));
        winsys::RemoveLeftoversBeside(target, temporaryMark);
        std::u16string temporary;
        Handle out(winsys::CreateTemporaryBeside(target, temporaryMark, temporary));
        if (out.get() == INVALID_HANDLE_VALUE) return LastError();
        DWORD wrote = 0;
        bool ok = WriteFile(out.get(), text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) &&
                  wrote == text.size() && FlushFileBuffers(out.get());
        std::string failure = ok ? std::string() : LastError();
        // Renamed while still held open, so that no one takes it for a leftover.
        if (ok && !MoveFileExW(winsys::Wide(temporary), winsys::Wide(target), MOVEFILE_REPLACE_EXISTING)) {
            failure = LastError(), ok = false;
        }
        out.Close();
        if (!ok) DeleteFileW(winsys::Wide(temporary));
        return failure;
    }

    // A Unix program started from Wine gets no handle to wait on: the
    // refresh runs on while the patch goes on, and is taken to succeed.
    bool RefreshDatabase(const std::string& folder) override {
        for (const char* tool : {"/usr/bin/update-desktop-database", "/usr/local/bin/update-desktop-database"}) {
            const std::u16string program = wine_.DosPath(tool);
            if (program.empty()) continue;
            const DWORD attributes = GetFileAttributesW(winsys::Wide(program));
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            std::u16string line = Quoted(program) + u" " + Quoted(Utf16(folder));
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (CreateProcessW(winsys::Wide(program), reinterpret_cast<LPWSTR>(line.data()), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process)) {
                if (process.hThread) CloseHandle(process.hThread);
                if (process.hProcess) CloseHandle(process.hProcess);
                return true;
            }
        }
        return false;
    }

private:
    const Wine& wine_;

    // The file that a path leads to: itself, or, for a Unix link, the file
    // it names (Wine resolves links when it opens a file). A path where
    // nothing is stays as it is.
    static std::u16string WhereItLeads(const std::u16string& path) {
        Handle look(CreateFileW(winsys::Wide(path), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (look.get() == INVALID_HANDLE_VALUE) return path;
        WCHAR final[MAX_PATH * 4];
        const DWORD length = GetFinalPathNameByHandleW(look.get(), final, MAX_PATH * 4, FILE_NAME_NORMALIZED);
        if (length == 0 || length >= MAX_PATH * 4) return path;
        std::u16string resolved = winsys::FromWide(final);
        // "\\?\C:\..." as "C:\...".
        if (resolved.rfind(u"\\\\?\\", 0) == 0 && resolved.size() > 6 && resolved[5] == u':') resolved.erase(0, 4);
        return resolved;
    }

    // One argument as the command-line parser splits it back out: in quotes;
    // backslashes are literal except before a quote, where they are doubled
    // and the quote escaped.
    static std::u16string Quoted(const std::u16string& argument) {
        std::u16string out = u"\"";
        std::size_t backslashes = 0;
        for (char16_t c : argument) {
            if (c == u'\\') {
                ++backslashes;
            } else {
                if (c == u'"') out.append(backslashes + 1, u'\\');
                backslashes = 0;
            }
            out += c;
        }
        out.append(backslashes, u'\\');
        return out + u"\"";
    }

    static void MakeFolders(const std::u16string& folder) {
        for (std::size_t at = folder.find_first_of(u"\\/", 3);; at = folder.find_first_of(u"\\/", at + 1)) {
            CreateDirectoryW(winsys::Wide(folder.substr(0, at)), nullptr);
            if (at == std::u16string::npos) break;
        }
    }
};

}  // namespace

namespace sys {

std::u16string RegisterSchemeWithDesktop(const std::u16string& scheme, const std::u16string& program) {
    if (!Wine::Running()) return {};
    const std::string name = Utf8(scheme);
    auto fail = [&](const std::string& why) { return Utf16(desktop::FailureText(name, why)); };
    try {
        Wine wine;
        if (!wine.HasPathExports()) return fail("this Wine does not export wine_get_unix_file_name.");
        const std::string prefix = wine.UnixPath(Variable(u"WINECONFIGDIR"));
        if (prefix.empty()) return fail("WINECONFIGDIR does not name the Wine prefix.");
        const std::string loader = Utf8(Variable(u"WINELOADER"));
        if (loader.empty() || loader[0] != '/') return fail("WINELOADER does not name the Wine loader.");
        // The launcher carries them as text; a control character would not
        // come back out of it as it went in.
        for (const std::string& value : {prefix, loader, Utf8(program)}) {
            for (char c : value) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    return fail("the path of the Wine prefix, of its loader or of the program holds a control character.");
                }
            }
        }
        if (program.empty()) return fail("no program is registered for the scheme.");
        // Wine takes HOME out of the Windows environment and keeps it in WINEHOMEDIR.
        desktop::Places places = desktop::PlacesFor(wine.UnixPath(Variable(u"WINEHOMEDIR")),
                                                    Utf8(Variable(u"XDG_DATA_HOME")),
                                                    Utf8(Variable(u"XDG_CONFIG_HOME")));
        places.genericXdgOpen = !desktop::XdgOpenDetectsDesktop(NamedVariable);
        places.xdgOpen = XdgOpenPath(wine);
        desktop::Handler handler;
        handler.launcherPath = prefix + "/velqor-" + name + ".sh";
        handler.launcherText = desktop::WineLauncherText(name, prefix, loader, Utf8(program));
        handler.command = {"/bin/sh", handler.launcherPath};
        WineFiles files(wine);
        return Utf16(desktop::Register(files, places, name, handler));
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace sys
