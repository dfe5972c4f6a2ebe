// UndoFolder and IsAdministrator on Win32. The administrators' folder lies in
// the common application data (C:\ProgramData\Velqor), made with an access
// list of its own that gives the change of it to the system and the
// administrators alone; a standard user's in the user's own local
// application data. Either is trusted only when its owner and every rule
// that lets anyone change it name the system, the administrators or this
// account, and it is no reparse point. Under Wine the same rules read what
// Wine makes of the prefix's folders.
#include "win.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <vector>

namespace sys {

namespace {

bool IsSid(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// The account of this process.
std::vector<unsigned char> TokenUser() {
    std::vector<unsigned char> buffer;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
    DWORD size = 0;
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    if (size == 0 || !GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size)) buffer.clear();
    CloseHandle(token);
    return buffer;
}

bool Trusted(PSID sid, PSID self) {
    return IsSid(sid, WinLocalSystemSid) || IsSid(sid, WinBuiltinAdministratorsSid) ||
           (self != nullptr && EqualSid(sid, self));
}

std::u16string SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return u"an account";
    std::u16string shown = winsys::FromWide(text);
    LocalFree(text);
    return shown;
}

[[noreturn]] void Unsafe(const std::u16string& folder, const std::u16string& why) {
    throw Error(errPermissionDenied, u"The folder " + folder +
                                         u", where Velqor keeps what a patch replaces, could be changed by another "
                                         u"account of this computer: " +
                                         why +
                                         u". Velqor does not use it: look at it, and give it back its rights or move it "
                                         u"elsewhere (as an administrator), then patch again.");
}

[[noreturn]] void Failed(const std::u16string& what, const std::u16string& folder, DWORD status) {
    throw Error(errPathFileAccess, u"Could not " + what + u" the folder " + folder +
                                       u", where Velqor keeps what a patch replaces: " +
                                       StatusText(static_cast<std::int32_t>(status)));
}

// The rights that change a folder or what is in it.
constexpr ACCESS_MASK changes = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                GENERIC_ALL | MAXIMUM_ALLOWED;

void Check(const std::u16string& folder) {
    const DWORD attributes = GetFileAttributesW(winsys::Wide(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES) Failed(u"look at", folder, GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) Unsafe(folder, u"it is a link (a reparse point), which Velqor does not follow");
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Unsafe(folder, u"it is not a folder");
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetNamedSecurityInfoW(winsys::Wide(folder), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                               nullptr, &dacl, nullptr, &descriptor);
    if (status != ERROR_SUCCESS) Failed(u"read the access rules of", folder, status);
    std::vector<unsigned char> self = TokenUser();
    PSID me = self.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(self.data())->User.Sid;
    std::u16string why;
    if (owner == nullptr || !Trusted(owner, me)) {
        why = u"it belongs to " + (owner ? SidText(owner) : std::u16string(u"no one"));
    } else if (dacl == nullptr) {
        why = u"it has no access rules, so everyone may change it";
    } else {
        for (DWORD i = 0; i < dacl->AceCount && why.empty(); ++i) {
            ACE_HEADER* ace = nullptr;
            if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
            if (ace->AceFlags & INHERIT_ONLY_ACE) continue;  // for what is made inside, not the folder
            if (ace->AceType == ACCESS_DENIED_ACE_TYPE) continue;
            if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
                why = u"it has an access rule of a kind Velqor does not read";
                continue;
            }
            auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
            PSID sid = &allowed->SidStart;
            if ((allowed->Mask & changes) != 0 && !Trusted(sid, me)) why = SidText(sid) + u" may change it";
        }
    }
    LocalFree(descriptor);
    if (!why.empty()) Unsafe(folder, why);
}

}  // namespace

bool IsAdministrator() {
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
    // In a token that UAC filtered, the administrators' group is there but
    // denies only: that is a standard user's patch.
    BOOL member = FALSE;
    return CheckTokenMembership(nullptr, sid, &member) && member;
}

std::u16string UndoFolder(bool machine, bool make) {
    wchar_t base[MAX_PATH] = {};
    const HRESULT found =
        SHGetFolderPathW(nullptr, (machine ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA) | (make ? CSIDL_FLAG_CREATE : 0),
                         nullptr, SHGFP_TYPE_CURRENT, base);
    if (found != S_OK) {
        throw Error(errPathFileAccess, machine ? u"Could not find the computer's application data folder"
                                               : u"Could not find this user's application data folder");
    }
    const std::u16string folder = winsys::FromWide(base) + u"\\Velqor";
    if (GetFileAttributesW(winsys::Wide(folder)) == INVALID_FILE_ATTRIBUTES) {
        if (!make) return {};
        BOOL made = FALSE;
        if (machine) {
            // Full control for the system and the administrators, reading for
            // the users, none of it taken from the folder above.
            PSECURITY_DESCRIPTOR descriptor = nullptr;
            if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", SDDL_REVISION_1, &descriptor, nullptr)) {
                Failed(u"make", folder, GetLastError());
            }
            SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
            made = CreateDirectoryW(winsys::Wide(folder), &attributes);
            const DWORD status = GetLastError();
            LocalFree(descriptor);
            if (!made && status != ERROR_ALREADY_EXISTS) Failed(u"make", folder, status);
        } else {
            made = CreateDirectoryW(winsys::Wide(folder), nullptr);
            if (!made && GetLastError() != ERROR_ALREADY_EXISTS) Failed(u"make", folder, GetLastError());
        }
    }
    Check(folder);
    return folder;
}

}  // namespace sys
