/*
 * Turns a failed copy's status into an Error: CopyError takes the number from CopyErrorNumber and
 * the wording from StatusText, both for the same status. A status that the switch does not list
 * still gets a number, errPathFileAccess.
 */
#include "shared/copy_error.h"

namespace sys {

std::int32_t CopyErrorNumber(std::int32_t status) {
    switch (status) {
        case statusFileNotFound: return errFileNotFound;
        case statusPathNotFound: return errPathNotFound;
        case statusAccessDenied:
        case statusSharingViolation: return errPermissionDenied;
        case statusDiskFull:
        case statusHandleDiskFull: return errDiskFull;
        default: return errPathFileAccess;
    }
}

Error CopyError(std::int32_t status, const std::u16string& source, const std::u16string& destination) {
    return Error(CopyErrorNumber(status), u"Could not copy " + source + u" to " + destination + u": " + StatusText(status));
}

}  // namespace sys
