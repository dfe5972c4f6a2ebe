// The statically linked program opens no shared library. FLTK and Xlib open
// libXrandr and libXcursor at run time when they are there; a second C
// library and a second Xlib loaded beside the linked-in ones would each keep
// their own heap and state. The linker sends their dlopen and dlsym here
// (-Wl,--wrap), and those two libraries are answered from the copies linked
// into the program. Any other library is refused, as if it were missing:
// FLTK would also look for GTK, its plugins and the shape extension, none of
// which velqor uses.
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <iterator>

extern "C" {
void* __wrap_dlopen(const char* file, int mode);
void* __wrap_dlsym(void* handle, const char* name);
}

namespace {

struct Symbol {
    const char* name;
    void* address;
};

struct Module {
    const char* files[2];
    const Symbol* symbols;
    std::size_t count;
};

// What FLTK asks libXrandr for, and what Xlib asks libXcursor for.
const Symbol kRandr[] = {
    {"XRRQueryExtension", reinterpret_cast<void*>(&XRRQueryExtension)},
    {"XRRSelectInput", reinterpret_cast<void*>(&XRRSelectInput)},
    {"XRRUpdateConfiguration", reinterpret_cast<void*>(&XRRUpdateConfiguration)},
    {"XRRSizes", reinterpret_cast<void*>(&XRRSizes)},
};
const Symbol kCursor[] = {
    {"XcursorTryShapeCursor", reinterpret_cast<void*>(&XcursorTryShapeCursor)},
    {"XcursorTryShapeBitmapCursor", reinterpret_cast<void*>(&XcursorTryShapeBitmapCursor)},
    {"XcursorNoticeCreateBitmap", reinterpret_cast<void*>(&XcursorNoticeCreateBitmap)},
    {"XcursorNoticePutBitmap", reinterpret_cast<void*>(&XcursorNoticePutBitmap)},
};
const Module kModules[] = {
    {{"libXrandr.so.2", "libXrandr.so"}, kRandr, std::size(kRandr)},
    {{"libXcursor.so.1", "libXcursor.so"}, kCursor, std::size(kCursor)},
};

const Module* Find(const void* handle) {
    for (const Module& m : kModules)
        if (handle == &m) return &m;
    return nullptr;
}

}  // namespace

void* __wrap_dlopen(const char* file, int) {
    if (file == nullptr) return nullptr;  // the program itself: a static one has no symbols to look up
    for (const Module& m : kModules)
        for (const char* name : m.files)
            if (std::strcmp(file, name) == 0) return const_cast<Module*>(&m);
    return nullptr;
}

void* __wrap_dlsym(void* handle, const char* name) {
    const Module* m = Find(handle);
    if (m == nullptr) return nullptr;
    for (std::size_t i = 0; i < m->count; ++i)
        if (std::strcmp(m->symbols[i].name, name) == 0) return m->symbols[i].address;
    return nullptr;
}
