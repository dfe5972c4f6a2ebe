// The calling conventions of the functions that Windows calls back: on 32-bit
// Windows a window procedure and the folder picker's callback must be
// CALLBACK (stdcall: the callee removes its arguments). One compiled as a
// plain C++ function (cdecl) leaves them on the stack; Wine's callers, and
// many of Windows', restore the stack from their frame and hide that, so
// these tests call each callback as the system does and count what it left.
// 64-bit Windows has one convention: there they are skipped.
#include "win.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdint>

#include "ui/Form1.h"
#include "ui/Module2.h"

namespace {

#if defined(__i386__)
// Calls FUNCTION with four 32-bit arguments and returns how many bytes of
// them were left on the stack: 0 for a stdcall function, 16 for a cdecl one.
extern "C" std::uint32_t ArgumentBytesLeft(const void* function, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                           std::uint32_t d);
asm(R"(
    .text
    .globl _ArgumentBytesLeft
_ArgumentBytesLeft:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %ebx
    pushl 24(%ebp)
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    movl %ebx, %eax
    subl %esp, %eax
    movl %ebx, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
constexpr bool oneConvention = false;
#else
std::uint32_t ArgumentBytesLeft(const void*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
constexpr bool oneConvention = true;
#endif

template <typename T>
std::uint32_t Bits(T value) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
}

// The slot through which this program calls SHBrowseForFolderA. shell32 loads
// at its first call: the call goes to the function's delay stub, which jumps
// through this slot, the stub's own loader until then. A test that fills it
// first gets the call without shell32 being loaded.
#if defined(__i386__)
extern "C" void* browseSlot asm("__imp__SHBrowseForFolderA@4");
void** const browseEntry = &browseSlot;
#else
void** const browseEntry = nullptr;
#endif

// For the time of a test, the program's calls through ENTRY go to REPLACEMENT.
class ImportReplaced {
public:
    ImportReplaced(void** entry, void* replacement) : entry_(entry) {
        if (entry_) Write(replacement, &original_);
    }
    ~ImportReplaced() {
        if (entry_) Write(original_, nullptr);
    }
    ImportReplaced(const ImportReplaced&) = delete;
    ImportReplaced& operator=(const ImportReplaced&) = delete;
    bool Done() const { return entry_ != nullptr; }

private:
    void Write(void* value, void** old) {
        DWORD protection = 0;
        VirtualProtect(entry_, sizeof *entry_, PAGE_READWRITE, &protection);
        if (old) *old = *entry_;
        *entry_ = value;
        VirtualProtect(entry_, sizeof *entry_, protection, &protection);
        FlushInstructionCache(GetCurrentProcess(), entry_, sizeof *entry_);
    }

    void** entry_;
    void* original_ = nullptr;
};

// What the folder picker handed to the shell, and what its callback left on
// the stack when called as the shell calls it (message 0, which it ignores).
struct BrowseSeen {
    bool called = false;
    bool hadCallback = false;
    std::uint32_t bytesLeft = 0;
} browseSeen;

PIDLIST_ABSOLUTE WINAPI BrowseInsteadOfTheShell(LPBROWSEINFOA info) {
    browseSeen.called = true;
    browseSeen.hadCallback = info->lpfn != nullptr;
    if (info->lpfn) {
        browseSeen.bytesLeft = ArgumentBytesLeft(reinterpret_cast<const void*>(info->lpfn), 0, 0, 0,
                                                 static_cast<std::uint32_t>(info->lParam));
    }
    return nullptr;  // as if cancelled
}

TEST(CallingConventions, FolderPickerCallbackIsStdcall) {
    if (oneConvention) GTEST_SKIP() << "64-bit Windows has one calling convention";
    browseSeen = {};
    Form1 window;
    {
        ImportReplaced shell(browseEntry, reinterpret_cast<void*>(&BrowseInsteadOfTheShell));
        ASSERT_TRUE(shell.Done()) << "no slot of SHBrowseForFolderA";
        EXPECT_EQ(Module2::BrowseForFolder(window, u"Select A Destination Folder", u"C:\\"), u"");
    }
    ASSERT_TRUE(browseSeen.called);
    ASSERT_TRUE(browseSeen.hadCallback);
    EXPECT_EQ(browseSeen.bytesLeft, 0u)
        << "the callback given to SHBrowseForFolderA left its arguments on the stack: it is not CALLBACK";
}

TEST(CallingConventions, WindowProcedureIsStdcall) {
    if (oneConvention) GTEST_SKIP() << "64-bit Windows has one calling convention";
    Form1 window;
    HWND form = reinterpret_cast<HWND>(window.Handle());
    ASSERT_NE(form, nullptr);
    auto procedure = reinterpret_cast<const void*>(GetWindowLongPtrW(form, GWLP_WNDPROC));
    ASSERT_NE(procedure, nullptr);
    EXPECT_EQ(ArgumentBytesLeft(procedure, Bits(form), WM_NULL, 0, 0), 0u)
        << "the window procedure left its arguments on the stack: it is not CALLBACK";
}

}  // namespace
