// The five ANSI registry functions and the wide query, passed straight to
// advapi32.
#include "win.h"

namespace sys {

namespace {
// The predefined roots are sign-extended 32-bit values on 64-bit Windows as
// well; HKey holds them the same way, so the bits pass unchanged.
HKEY ToHkey(HKey key) { return reinterpret_cast<HKEY>(key); }
HKey FromHkey(HKEY key) { return reinterpret_cast<HKey>(key); }
}  // namespace

// The handle travels through a local HKEY that starts with the caller's value, so a call that
// leaves it alone changes nothing for the caller. A null result is passed on as null.
std::int32_t RegOpenKeyA(HKey key, const char* subKey, HKey* result) {
    HKEY opened = result ? ToHkey(*result) : nullptr;
    LONG status = ::RegOpenKeyA(ToHkey(key), subKey, result ? &opened : nullptr);
    if (result) *result = FromHkey(opened);
    return status;
}

std::int32_t RegCreateKeyA(HKey key, const char* subKey, HKey* result) {
    HKEY created = result ? ToHkey(*result) : nullptr;
    LONG status = ::RegCreateKeyA(ToHkey(key), subKey, result ? &created : nullptr);
    if (result) *result = FromHkey(created);
    return status;
}

// The system takes DWORD pointers, a type distinct from std::uint32_t, so each number goes through
// a local. A null pointer stays null, and the reserved value is not copied back.
std::int32_t RegQueryValueExA(HKey key, const char* valueName, std::uint32_t* reserved, std::uint32_t* type,
                              unsigned char* data, std::uint32_t* size) {
    DWORD systemReserved = reserved ? *reserved : 0;
    DWORD systemType = type ? *type : 0;
    DWORD systemSize = size ? *size : 0;
    LONG status = ::RegQueryValueExA(ToHkey(key), valueName, reserved ? &systemReserved : nullptr,
                                     type ? &systemType : nullptr, data, size ? &systemSize : nullptr);
    if (type) *type = systemType;
    // Copied back whatever the status: when the buffer was too small, this is the number of bytes
    // needed, and the caller can retry with it.
    if (size) *size = systemSize;
    return status;
}

std::int32_t RegQueryValueExW(HKey key, const char16_t* valueName, std::uint32_t* reserved, std::uint32_t* type,
                              unsigned char* data, std::uint32_t* size) {
    DWORD systemReserved = reserved ? *reserved : 0;
    DWORD systemType = type ? *type : 0;
    DWORD systemSize = size ? *size : 0;
    // char16_t and wchar_t are both 16 bits wide here, so the cast keeps the name as it is. The
    // size still counts bytes, not characters: four characters of text take 8.
    LONG status = ::RegQueryValueExW(ToHkey(key), reinterpret_cast<const wchar_t*>(valueName),
                                     reserved ? &systemReserved : nullptr, type ? &systemType : nullptr, data,
                                     size ? &systemSize : nullptr);
    if (type) *type = systemType;
    if (size) *size = systemSize;
    return status;
}

std::int32_t RegSetValueExA(HKey key, const char* valueName, std::uint32_t reserved, std::uint32_t type,
                            const unsigned char* data, std::uint32_t size) {
    return ::RegSetValueExA(ToHkey(key), valueName, reserved, type, data, size);
}

std::int32_t RegCloseKey(HKey key) { return ::RegCloseKey(ToHkey(key)); }

}  // namespace sys
