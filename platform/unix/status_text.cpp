// The system's wording of the status codes that the stand-in returns.
#include "platform.h"

namespace sys {

std::u16string StatusText(std::int32_t status) {
    switch (status) {
        case 0: return u"The operation completed successfully.";
        case 2: return u"The system cannot find the file specified.";
        case 3: return u"The system cannot find the path specified.";
        case 5: return u"Access is denied.";
        case 6: return u"The handle is invalid.";
        case 8: return u"Not enough memory resources are available to process this command.";
        case 32: return u"The process cannot access the file because it is being used by another process.";
        case 87: return u"The parameter is incorrect.";
        case 112: return u"There is not enough space on the disk.";
        case 161: return u"The specified path is invalid.";
        case 234: return u"More data is available.";
        case 998: return u"Invalid access to memory location.";
        case 1009: return u"The configuration registry database is corrupt.";
        case 1016: return u"An I/O operation initiated by the registry failed unrecoverably.";
    }
    std::string digits = std::to_string(status);
    return u"Unknown error " + std::u16string(digits.begin(), digits.end()) + u".";
}

}  // namespace sys
