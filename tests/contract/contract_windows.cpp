/*
 * Implements the contract helpers with Win32 calls, for Windows and for Wine. The results of the
 * delete, copy and environment calls are dropped, so a failure shows only in what a test observes
 * afterwards.
 */
#include "platform.h"
#include <windows.h>

#include "contract.h"

namespace contract {

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports wine_get_version; Windows' own does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string FreshKeyName() {
    static unsigned counter = 0;
    return "velqor-contract-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

// In both parts of HKEY_CLASSES_ROOT's view.
void DeleteKey(const std::string& name) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, name.c_str());
    // A test may have put the key in either hive or in both, so each is also cleared by its own
    // path.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        RegDeleteTreeA(root, ("Software\\Classes\\" + name).c_str());
}

// The probe must lie in the same folder as the test program.
std::string ProbeBuilt() { return sys::ToAnsi(sys::ProgramFolder()) + "\\contract_probe.exe"; }

void CopyTo(const std::string& hostFile, const std::u16string& windowsPath) {
    CopyFileA(hostFile.c_str(), sys::ToAnsi(windowsPath).c_str(), FALSE);
}

void Remove(const std::u16string& windowsPath) { DeleteFileA(sys::ToAnsi(windowsPath).c_str()); }

void SetEnvironment(const char* name, const std::u16string& value) {
    SetEnvironmentVariableA(name, sys::ToAnsi(value).c_str());
}

}  // namespace contract
