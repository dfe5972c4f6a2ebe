#include "platform.h"
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace testfiles {

namespace {
std::string Ansi(const std::u16string& path) { return sys::ToAnsi(path); }

// The fresh folders of this run, removed when it ends.
struct MadeFolders {
    std::vector<std::string> paths;
    ~MadeFolders() {
        // Windows removes no folder that is a process's current one.
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        SetCurrentDirectoryA(temp);
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};
MadeFolders madeFolders;
}  // namespace

std::u16string FreshFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static unsigned counter = 0;
    std::string folder = std::string(temp) + "velqor-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++counter);
    CreateDirectoryA(folder.c_str(), nullptr);
    madeFolders.paths.push_back(folder);
    return sys::FromAnsi(folder);
}

void EnterFolder(const std::u16string& path) { SetCurrentDirectoryA(Ansi(path).c_str()); }

void WriteFile(const std::u16string& path, const std::string& contents) {
    HANDLE file = CreateFileA(Ansi(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    DWORD written = 0;
    ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    CloseHandle(file);
}

void WriteProgram(const std::u16string& path, const std::string& contents) { WriteFile(path, contents); }

void MakeFolder(const std::u16string& path) {
    std::string ansi = Ansi(path);
    for (std::size_t at = ansi.find('\\', 3);; at = ansi.find('\\', at + 1)) {
        CreateDirectoryA(ansi.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos) break;
    }
}

bool IsFile(const std::u16string& path) {
    DWORD attributes = GetFileAttributesA(Ansi(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFile(const std::u16string& path) {
    // Shared for writing and deleting too: a file that another process has
    // just renamed into place may still be open in it for the rename (Wine),
    // and a reader that shares less would find it empty.
    HANDLE file = CreateFileA(Ansi(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    std::string contents;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) contents.append(buffer, read);
    CloseHandle(file);
    return contents;
}

void MakeGame(const std::u16string& folder, const std::u16string& exe) {
    MakeFolder(folder + u"\\system");
    WriteFile(folder + u"\\system\\" + exe, "game");
}

}  // namespace testfiles
