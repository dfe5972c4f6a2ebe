/*
 * Decides at start-up between two ways to run. Without a command line it shows the main window;
 * otherwise it strips the text down to an address, checks it and starts the game with it, never
 * creating a window.
 */
#include "startup/Module1.h"

#include "common/command.h"
#include "common/text.h"
#include "platform.h"
#include "ui/Form1.h"

namespace Module1 {

namespace {
// SW_SHOWMINIMIZED: the game opens minimized and activated.
constexpr int showMinimized = 2;

// Reachable for as long as the program runs; the platform owns the window.
Form1* mainWindow = nullptr;
}  // namespace

std::u16string linkAddress(std::u16string_view commandLine) {
    std::u16string address = text::ReplaceAll(commandLine, u"ut2k3://", u"");
    address = text::ReplaceAll(address, u"\"", u"");
    return text::ReplaceAll(address, u"/", u"");
}

std::u16string gameCommand(std::u16string_view programFolder, std::u16string_view address) {
    std::u16string command = CommandProgram(std::u16string(programFolder) + u"\\UT2003.exe");
    command += u' ';
    command += address;
    return command;
}

bool IsValidAddress(std::u16string_view address) {
    if (!address.empty() && address.front() == u'-') return false;
    for (char16_t c : address) {
        bool control = c <= 0x20 || (c >= 0x7F && c <= 0x9F);
        if (control) return false;
    }
    return true;
}

void Main() {
    std::u16string commandLine = sys::CommandLineText();
    if (commandLine == u"") {
        mainWindow = new Form1();
        mainWindow->Show();
        return;
    }
    std::u16string address = linkAddress(commandLine);
    // The check has to follow the stripping, which can bring a "-" to the front, and precede
    // gameCommand, which appends the address without quotes.
    if (!IsValidAddress(address)) {
        sys::MsgBox(invalidLinkMessage);
        sys::SetExitStatus(1);  // the link was not opened
        return;
    }
    sys::StartProcess(gameCommand(sys::ProgramFolder(), address), showMinimized);
}

}  // namespace Module1
