// sys::CreateObject on the host's files: "Scripting.FileSystemObject" with its
// FileExists method, created by ProgID and called by method name.
#include <sys/stat.h>

#include "platform.h"
#include "unix.h"

namespace sys {

namespace {

class FileSystemObject : public Object {
public:
    std::optional<bool> Invoke(const std::u16string& method, std::u16string& argument) override {
        if (unixsys::FoldCase(method) != u"FILEEXISTS") {
            throw Error(errNoSuchMethod, u"Object doesn't support this property or method");
        }
        if (argument.empty()) return false;
        struct stat st;
        // A folder is no file.
        return stat(unixsys::HostPath(ToAnsi(argument)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
};

}  // namespace

std::unique_ptr<Object> CreateObject(const std::u16string& progId) {
    if (unixsys::FoldCase(progId) == u"SCRIPTING.FILESYSTEMOBJECT") return std::make_unique<FileSystemObject>();
    throw Error(errCantCreateObject, u"ActiveX component can't create object");
}

}  // namespace sys
