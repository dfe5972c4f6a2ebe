#include "patch/patch.h"
#include "platform.h"

namespace patch {

Boolean FileExists(const std::u16string& path) {
    // A fresh object for each test, released when the call returns.
    std::unique_ptr<sys::Object> fileSystem = sys::CreateObject(u"Scripting.FileSystemObject");
    std::u16string argument = path;
    std::optional<bool> exists = fileSystem->Invoke(u"FileExists", argument);
    return exists.value_or(false) ? booleanTrue : booleanFalse;
}

}  // namespace patch
