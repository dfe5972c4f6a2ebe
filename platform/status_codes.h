// The numbers the system and the program speak in: Win32 status codes, which
// the registry functions return and StatusText words, and the error numbers
// that sys::Error carries. One home for both, included by platform.h.
#pragma once

#include <cstdint>

namespace sys {

// Win32 status codes (the ERROR_* names of Windows in the comments).
inline constexpr std::int32_t statusSuccess = 0;             // ERROR_SUCCESS
inline constexpr std::int32_t statusFileNotFound = 2;        // ERROR_FILE_NOT_FOUND
inline constexpr std::int32_t statusPathNotFound = 3;        // ERROR_PATH_NOT_FOUND
inline constexpr std::int32_t statusAccessDenied = 5;        // ERROR_ACCESS_DENIED
inline constexpr std::int32_t statusInvalidHandle = 6;       // ERROR_INVALID_HANDLE
inline constexpr std::int32_t statusNotEnoughMemory = 8;     // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::int32_t statusSharingViolation = 32;   // ERROR_SHARING_VIOLATION
inline constexpr std::int32_t statusHandleDiskFull = 39;     // ERROR_HANDLE_DISK_FULL
inline constexpr std::int32_t statusInvalidParameter = 87;   // ERROR_INVALID_PARAMETER
inline constexpr std::int32_t statusDiskFull = 112;          // ERROR_DISK_FULL
inline constexpr std::int32_t statusBadPathname = 161;       // ERROR_BAD_PATHNAME
inline constexpr std::int32_t statusMoreData = 234;          // ERROR_MORE_DATA
inline constexpr std::int32_t statusNoAccess = 998;          // ERROR_NOACCESS
inline constexpr std::int32_t statusBadDb = 1009;            // ERROR_BADDB
inline constexpr std::int32_t statusRegistryIoFailed = 1016; // ERROR_REGISTRY_IO_FAILED
inline constexpr std::int32_t statusIoDevice = 1117;         // ERROR_IO_DEVICE

// Error numbers of sys::Error, as the program's runtime numbers its errors.
inline constexpr std::int32_t errOverflow = 6;
inline constexpr std::int32_t errTypeMismatch = 13;
inline constexpr std::int32_t errFileNotFound = 53;
inline constexpr std::int32_t errDiskFull = 61;
inline constexpr std::int32_t errPermissionDenied = 70;
inline constexpr std::int32_t errPathFileAccess = 75;
inline constexpr std::int32_t errPathNotFound = 76;
inline constexpr std::int32_t errCantCreateObject = 429;
inline constexpr std::int32_t errNoSuchMethod = 438;

}  // namespace sys
