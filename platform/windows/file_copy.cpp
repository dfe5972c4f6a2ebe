// Copies a file over any file at the destination.
#include "win.h"

namespace sys {

void FileCopy(const std::u16string& source, const std::u16string& destination) {
    if (CopyFileA(ToAnsi(source).c_str(), ToAnsi(destination).c_str(), FALSE)) return;
    DWORD status = GetLastError();
    std::int32_t number = status == ERROR_PATH_NOT_FOUND                                  ? errPathNotFound
                          : status == ERROR_ACCESS_DENIED || status == ERROR_SHARING_VIOLATION ? errPermissionDenied
                                                                                          : errFileNotFound;
    throw Error(number, u"Could not copy " + source + u" to " + destination + u": " +
                            StatusText(static_cast<std::int32_t>(status)));
}

}  // namespace sys
