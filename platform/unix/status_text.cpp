// The system's wording of the status codes that the stand-in returns.
#include "platform.h"

namespace sys {

std::u16string StatusText(std::int32_t status) {
    switch (status) {
        case statusSuccess: return u"The operation completed successfully.";
        case statusFileNotFound: return u"The system cannot find the file specified.";
        case statusPathNotFound: return u"The system cannot find the path specified.";
        case statusAccessDenied: return u"Access is denied.";
        case statusInvalidHandle: return u"The handle is invalid.";
        case statusNotEnoughMemory: return u"Not enough memory resources are available to process this command.";
        case statusSharingViolation: return u"The process cannot access the file because it is being used by another process.";
        case statusInvalidParameter: return u"The parameter is incorrect.";
        case statusDiskFull: return u"There is not enough space on the disk.";
        case statusBadPathname: return u"The specified path is invalid.";
        case statusMoreData: return u"More data is available.";
        case statusNoAccess: return u"Invalid access to memory location.";
        case statusBadDb: return u"The configuration registry database is corrupt.";
        case statusRegistryIoFailed: return u"An I/O operation initiated by the registry failed unrecoverably.";
        case statusHandleDiskFull: return u"The disk is full.";
        case statusIoDevice: return u"The request could not be performed because of an I/O device error.";
    }
    // to_string gives only ASCII digits and perhaps a minus sign, so widening each char to one
    // char16_t is a full conversion to UTF-16. If 1234 has no case, it becomes "Unknown error
    // 1234.", and -5 likewise "Unknown error -5.".
    std::string digits = std::to_string(status);
    return u"Unknown error " + std::u16string(digits.begin(), digits.end()) + u".";
}

}  // namespace sys
