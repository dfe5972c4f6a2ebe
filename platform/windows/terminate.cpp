// What std::terminate does in velqor.exe: end the program as the C runtime's
// abort does. The runtime's default handler would first print the exception's
// demangled type on standard error, which a windowed program does not have;
// replacing it keeps the demangler, about 46 KB, out of the file.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
