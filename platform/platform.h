// Everything the program asks of the system, declared once.
//
// The program (src/) includes this header and nothing system-specific. Two folders
// implement it: windows/ on the Win32 API and unix/ on a stand-in of our own (a
// registry store in SQLite, Windows paths mapped onto a folder, FLTK windows).
//
// Texts are UTF-16 inside the program. The functions named like their Win32
// counterparts (RegOpenKeyA, SHBrowseForFolderA, ...) take ANSI texts, as the
// system does; the program converts with ToAnsi/FromAnsi at that boundary.
//
// One group for each service, each implemented by the file it names, of the
// same name in windows/ and in unix/ (or once for both, in shared/).
//
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status_codes.h"

// Provided by the program: the start-up routine. The platform's entry point
// (entry.cpp) runs it first, before any window exists, then handles events
// until no window is loaded.
namespace Module1 {
void Main();
}

namespace sys {

// ---------------------------------------------------------------------------
// Errors: report.cpp. A service that cannot do its job throws Error; what
// nobody catches reaches ReportUnhandledError, which shows the message and
// ends the program.
class Error {
public:
    Error(std::int32_t number, std::u16string message)
        : number_(number), message_(std::move(message)) {}
    std::int32_t Number() const { return number_; }
    const std::u16string& Message() const { return message_; }

private:
    std::int32_t number_;
    std::u16string message_;
};

// Shows the error's message in a message box and ends the program at once.
[[noreturn]] void ReportUnhandledError(const std::u16string& message);

// ---------------------------------------------------------------------------
// Text at the system boundary: ansi.cpp. The system's ANSI code page; a
// character the code page cannot hold becomes "?".
std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view ansi);

// ---------------------------------------------------------------------------
// Status codes in words: status_text.cpp.

// The system's own wording of a status code that a system function returned
// (a Win32 error code), without a closing line break.
std::u16string StatusText(std::int32_t status);

// ---------------------------------------------------------------------------
// The command line: command_line.cpp.

// The arguments part of the command line as one text; empty when there is none.
std::u16string CommandLineText();

// ---------------------------------------------------------------------------
// The running program's file: program.cpp.

// The folder of the running executable, without a closing backslash.
std::u16string ProgramFolder();
// The full path of the running executable file.
std::u16string ProgramPath();

// ---------------------------------------------------------------------------
// The exit status: shared/exit_status.cpp.

// The status the program ends with when it ends by itself (Main has returned
// and no window is left); 0 until set. The report of unhandled errors ends it
// with 1 whatever was set.
void SetExitStatus(int status);

// ---------------------------------------------------------------------------
// Processes: process.cpp.

// Starts the program that the command names, with the window style (2: minimized
// and activated), and returns at once without waiting. Throws Error when the
// program cannot be started.
void StartProcess(const std::u16string& command, int windowStyle);

// ---------------------------------------------------------------------------
// Files: file_copy.cpp. Copied, read and written whole; a copy's way
// checked before anything is written.

// Afterwards the destination holds the source's contents. Throws Error on failure.
// All or nothing: a copy that fails or is ended never leaves part of the file
// under the destination's name.
void FileCopy(const std::u16string& source, const std::u16string& destination);

// What would stop FileCopy from source to destination, found before anything
// is written: the message FileCopy would fail with (a source that cannot be
// read, a folder under the destination's name, on Windows a path too long for
// the copy's temporary name beside it), or the empty text.
std::u16string CopyProblem(const std::u16string& source, const std::u16string& destination);

// Throws Error when no copy could be written to the destination: its folder
// takes no new file from this user (errPermissionDenied when the system
// denies it), with the system's wording of why. Tried by creating a file of
// a temporary name there, which is removed again at once.
void CheckCanCopyTo(const std::u16string& destination);

// Removes what copies to the destination that were ended before they finished
// left beside it; copies still in progress, in any process, are left alone.
void RemoveUnfinishedCopies(const std::u16string& destination);

// Reads the whole file into `bytes`. Returns false when nothing is at the
// path; throws Error, saying what stands there, when it is not a file of its
// own (a folder, a link, which is never followed, a FIFO or a device), when it
// is larger than `limit` bytes, or when it cannot be read.
bool ReadWholeFile(const std::u16string& path, std::string& bytes, std::size_t limit);

// Writes the file, all or nothing as FileCopy: a file already there is
// replaced only by the whole new contents. Throws Error on failure.
void WriteWholeFile(const std::u16string& path, const std::string& bytes);

// ---------------------------------------------------------------------------
// Whole programs: whole_program.cpp.

// True when the file at the path is a whole program of this system that can be
// started: not a folder, a truncated file, a few bytes or a text.
bool IsWholeProgram(const std::u16string& path);

// ---------------------------------------------------------------------------
// The patch lock, and the windows while a patch waits for it: patch_lock.cpp.

// Held by one patch at a time: from its first look at the registry to its
// last write, so that no other patch reads or saves a state halfway between
// two.
class PatchLock {
public:
    virtual ~PatchLock() = default;
};
// Takes the lock when no other patch holds it, at once: a file,
// velqor-patch.lock, in each folder of the undo file that the patch uses
// (UndoFolder: the user's own, and for an administrator the
// administrators' too), made so that no other account may open it, so that
// none can hold it. A patch that was ended midway holds it no longer. Null
// while another patch holds it; throws Error when it cannot be made, or when
// something that is not Velqor's lock has its name, saying so.
std::unique_ptr<PatchLock> TryLockPatches(bool administrator);

// While it lives, the program's windows take no input but go on answering
// the system and drawing themselves, as while a patch waits for another.
class WaitingWindows {
public:
    WaitingWindows();
    ~WaitingWindows();
    WaitingWindows(const WaitingWindows&) = delete;
    WaitingWindows& operator=(const WaitingWindows&) = delete;
    // Handles the windows' events for about this long, then returns.
    void Wait(int milliseconds);

private:
    std::vector<std::uintptr_t> disabled_;  // the windows it took input from
};

// ---------------------------------------------------------------------------
// The undo file's folder, and whose it may be: undo_folder.cpp.

// Whether this process may change the computer's own settings: an
// administrator's (on Windows one whose token UAC did not filter; on the
// stand-in as its store says). False when that cannot be found out.
bool IsAdministrator();

// The folder, without a closing backslash, where the undo file is kept: with
// `machine` one that only the computer's administrators and the system may
// change (on Windows C:\ProgramData\Velqor), else this user's own local
// application data (...\AppData\Local\Velqor), which no other account may
// change. With `make` what is missing is made; without, the empty text when
// the folder is not there. Throws Error when it cannot be made or looked at,
// and when another account could change it (a link, another owner, a right
// for others to write), saying why: nothing in it is then used.
std::u16string UndoFolder(bool machine, bool make);

// ---------------------------------------------------------------------------
// Importing the undo file: undo_hint.cpp.

// A line for the player that says how to import a registry file that the
// program saved: open it on Windows, or the command that does it here.
std::u16string UndoHint(const std::u16string& file);

// ---------------------------------------------------------------------------
// The command shell that runs a scheme's registered command: command_shell.cpp.

// The text with each %NAME% replaced by the environment variable's value, the
// name matched without regard to case, as the system expands a REG_EXPAND_SZ
// value. A name that no variable has stays as written, percent signs and all,
// and the text goes on after its closing percent sign.
std::u16string ExpandEnvironment(const std::u16string& text);

// True when the shell that runs a scheme's registered command reads every
// percent sign in it as the start of a parameter or an environment reference,
// as Wine's does ("100% UT" loses its percent sign and the blank after it);
// Windows' reads only a percent sign before a digit, "*", "~" or a letter.
bool ShellReadsEveryPercent();

// ---------------------------------------------------------------------------
// The Linux desktop: desktop.cpp.

// Registers the URL scheme with the Linux desktop where the program runs on
// one (under Wine, and on the stand-in): a desktop entry for links of the
// scheme, made the default for x-scheme-handler/<scheme>, whose command hands
// the link, exactly as clicked, to the program that the scheme's registered
// command starts (`program`, whose command passes the link as "%1"): under
// Wine that program itself, on the stand-in velqor-open, which reads the
// registration. On Windows itself it does nothing. Returns the empty text, or
// a line for the user: what failed or was left alone (nothing of the registry
// is undone), or which default was replaced. Never throws.
std::u16string RegisterSchemeWithDesktop(const std::u16string& scheme, const std::u16string& program);

// ---------------------------------------------------------------------------
// The message box: message_box.cpp.

// A modal message box with one OK button and no icon; returns when closed. With
// an empty title it is captioned with the application title, "velqor".
void MsgBox(const std::u16string& text, int style = 0, const std::u16string& title = u"");

// ---------------------------------------------------------------------------
// Automation objects, created by ProgID and called by method name: object.cpp.
class Object {
public:
    virtual ~Object() = default;
    // Calls a method with one text argument passed by reference. The result is
    // the method's Boolean result, or nothing when it returned a null value.
    // Throws Error when the object has no such method.
    virtual std::optional<bool> Invoke(const std::u16string& method, std::u16string& argument) = 0;
};

// Throws Error (errCantCreateObject) when no class is registered under the ProgID.
std::unique_ptr<Object> CreateObject(const std::u16string& progId);

// ---------------------------------------------------------------------------
// Registry functions, ANSI forms, Win32 meanings and status codes: registry.cpp.
// The predefined roots are sign-extended 32-bit values, on 64-bit Windows too.
using HKey = std::uintptr_t;
inline constexpr HKey hkeyClassesRoot = static_cast<HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000000u)));
inline constexpr HKey hkeyCurrentUser = static_cast<HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000001u)));
inline constexpr HKey hkeyLocalMachine = static_cast<HKey>(static_cast<std::intptr_t>(std::int32_t(0x80000002u)));

// Value types (REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ).
inline constexpr std::uint32_t regSz = 1;
inline constexpr std::uint32_t regExpandSz = 2;
inline constexpr std::uint32_t regBinary = 3;
inline constexpr std::uint32_t regDword = 4;
inline constexpr std::uint32_t regMultiSz = 7;

std::int32_t RegOpenKeyA(HKey key, const char* subKey, HKey* result);
std::int32_t RegCreateKeyA(HKey key, const char* subKey, HKey* result);
std::int32_t RegQueryValueExA(HKey key, const char* valueName, std::uint32_t* reserved,
                              std::uint32_t* type, unsigned char* data, std::uint32_t* size);
std::int32_t RegSetValueExA(HKey key, const char* valueName, std::uint32_t reserved,
                            std::uint32_t type, const unsigned char* data, std::uint32_t size);
std::int32_t RegCloseKey(HKey key);
// The wide form of the query: texts (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) come
// back in UTF-16LE, so that nothing the code page cannot hold is lost.
std::int32_t RegQueryValueExW(HKey key, const char16_t* valueName, std::uint32_t* reserved,
                              std::uint32_t* type, unsigned char* data, std::uint32_t* size);

// ---------------------------------------------------------------------------
// The shell's folder-browse dialog and its messages: shell.cpp.
using Hwnd = std::uintptr_t;
using ItemList = std::uintptr_t;  // an item identifier list, 0 for none

using BrowseCallback = std::int32_t (*)(Hwnd dialog, std::uint32_t message, std::intptr_t lParam,
                                        std::intptr_t lpData);

// The BROWSEINFOA record, field for field.
struct BrowseInfo {
    Hwnd hwndOwner = 0;
    ItemList pidlRoot = 0;
    char* pszDisplayName = nullptr;
    const char* lpszTitle = nullptr;
    std::uint32_t ulFlags = 0;
    BrowseCallback lpfn = nullptr;
    std::intptr_t lParam = 0;
    std::int32_t iImage = 0;
};

inline constexpr std::uint32_t bifReturnOnlyFsDirs = 1;
inline constexpr std::uint32_t bifDontGoBelowDomain = 2;
inline constexpr std::uint32_t bifStatusText = 4;
inline constexpr std::uint32_t bffmInitialized = 1;
inline constexpr std::uint32_t bffmSelChanged = 2;
inline constexpr std::uint32_t bffmSetStatusTextA = 1124;
inline constexpr std::uint32_t bffmSetSelectionA = 1126;
inline constexpr std::size_t maxPath = 260;  // MAX_PATH

ItemList SHBrowseForFolderA(BrowseInfo* info);
std::int32_t SHGetPathFromIDListA(ItemList items, char* path);
std::intptr_t SendMessageA(Hwnd window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
char* lstrcatA(char* destination, const char* source);

// ---------------------------------------------------------------------------
// Opening a file or web address with the program the system has for it:
// shell_execute.cpp.
std::intptr_t ShellExecuteA(Hwnd owner, const char* operation, const char* file, const char* parameters,
                            const char* directory, int showCommand);

// ---------------------------------------------------------------------------
// Windows, described as data and built by the platform: form.cpp. Places and
// sizes are in twips, 15 to a pixel at 96 dots per inch.

enum class ControlKind { Frame, TextBox, Button, Label };

// 0x00BBGGRR, or 0x80000000 + a system colour index; colorDefault keeps the
// platform's colour for the kind of control.
inline constexpr std::uint32_t colorDefault = 0xFFFFFFFFu;

// The size of a window's default font, on both platforms.
inline constexpr double defaultFontPoints = 8.0;

struct Font {
    const char* face = nullptr;  // nullptr: the window's default font
    double points = 0;
    int weight = 400;
    int charset = 0;
};

struct ControlLayout {
    ControlKind kind;
    const char* name;
    const char* container;  // the frame that holds it, or nullptr for the window
    int left, top, width, height;
    const char16_t* caption;  // the caption or the text at start
    int tabIndex;
    std::uint32_t foreColor = colorDefault;
    bool transparent = false;  // labels: the window's background shows through
    Font font = {};
};

enum class Asset { NoAsset, Icon, Background };  // not "None": a macro of X11

struct FormLayout {
    const char16_t* caption;
    int clientWidth, clientHeight;
    Asset icon;
    Asset picture;                        // drawn at its own size from the top-left corner
    std::vector<ControlLayout> controls;  // in creation order
};

// A top-level window. The program derives its windows from it and handles their
// events; the platform builds the controls from the layout.
class Form {
public:
    explicit Form(const FormLayout& layout);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Loads the window when it is not loaded (the controls are built from the
    // layout and Load runs), then shows it modeless with no owner. Showing an
    // open window brings it to the front.
    void Show();
    bool Loaded() const;

    // The text of a text box or the caption of any other control. Touching a
    // control of a window that is not loaded loads it, as Show does, unshown.
    std::u16string Text(std::string_view control);
    void SetText(std::string_view control, const std::u16string& text);

    Hwnd Handle();

    // Events, called by the platform on the user-interface thread.
    virtual void Load() {}
    virtual void Click(std::string_view control) { (void)control; }

    struct Peer;  // the platform's widgets

private:
    const FormLayout& layout_;
    std::unique_ptr<Peer> peer_;
    void EnsureLoaded();
};

}  // namespace sys
