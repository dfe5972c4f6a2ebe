#include <gtest/gtest.h>

#include "fakes/fake_desktop.h"
#include "fakes/fake_message_box.h"
#include "fakes/fake_registry.h"
#include "common/text.h"
#include "patch/registrations.h"
#include "support/test_files.h"
#include "ui/Form1.h"

using fake::registry;

namespace {

std::string Sz(const std::u16string& text) { return sys::ToAnsi(text) + '\0'; }

// The administrators' folder of the undo file, in the test's folder; its file.
std::u16string UseUndoFolder(const std::u16string& base) {
    fake::undoFolders() = {base + u"\\ProgramData\\Velqor", base + u"\\AppData\\Local\\Velqor", u""};
    testfiles::MakeFolder(fake::undoFolders().machine);
    testfiles::MakeFolder(fake::undoFolders().user);
    return fake::undoFolders().machine + u"\\velqor-undo.reg";
}

// Only a scheme that now points where the patch meant it goes to the desktop:
// ut2k3 when its command runs this handler copy, unreal when it was re-pointed.
TEST(DesktopSchemes, OnlySchemesThatPointWhereThePatchMeant) {
    const std::u16string base = testfiles::FreshFolder();
    UseUndoFolder(base);
    const std::u16string ut = base + u"\\ut", ut2003 = base + u"\\ut2003";
    testfiles::MakeGame(ut, u"unrealtournament.exe");
    testfiles::MakeGame(ut2003, u"ut2003.exe");
    const std::string handlerCommand = Sz(ut2003 + u"\\system\\velqor.exe \"%1\"");
    const struct {
        const char* name;
        bool utInstalled, ut2003Installed, unrealKey;
        const char* ut2k3Before;  // the ut2k3 command before the patch, or nullptr for no key
        std::vector<std::u16string> registered;
    } cases[] = {
        {"fresh patch", true, true, true, nullptr, {u"ut2k3", u"unreal"}},
        {"patched before", true, true, true, "this handler", {u"ut2k3", u"unreal"}},
        // A registration that cannot work is written anew, so it then runs this handler.
        {"ut2k3 runs a program that is gone", true, true, true, "c:\\other\\x.exe \"%1\"", {u"ut2k3", u"unreal"}},
        {"ut2k3 key without a command", true, true, true, "", {u"ut2k3", u"unreal"}},
        // One that runs another handler is written anew too: links then reach this game.
        {"ut2k3 runs another handler that exists", true, true, true, "another handler", {u"ut2k3", u"unreal"}},
        // This handler, in other letter case: kept, and the desktop told.
        {"patched before, in capitals", true, true, true, "this handler in capitals", {u"ut2k3", u"unreal"}},
        {"no unreal key", true, true, false, nullptr, {u"ut2k3"}},
        {"no Unreal Tournament", false, true, true, nullptr, {u"ut2k3"}},
        {"no UT2003: the patch ends after unreal", true, false, true, nullptr, {u"unreal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry().Reset();
        fake::messages().clear();
        fake::desktop() = {};
        if (c.unrealKey) registry().Put("unreal\\Shell\\open\\command", "", sys::regSz, Sz(u"c:\\x\\UT2003.exe \"%1\""));
        if (c.ut2k3Before) {
            const std::string before = c.ut2k3Before;
            if (before.empty()) {
                registry().Put("ut2k3", "", sys::regSz, Sz(u"URL:x"));
            } else if (before == "another handler") {
                const std::u16string other = base + u"\\other";
                testfiles::MakeGame(other, u"velqor.exe");
                for (const RegistryWrite& write : Ut2k3Registration(other).Writes())
                    registry().Put(sys::ToAnsi(write.key), sys::ToAnsi(write.valueName), sys::regSz, Sz(write.value));
            } else {
                registry().Put("ut2k3\\Shell\\open\\command", "", sys::regSz,
                               before == "this handler"               ? handlerCommand
                               : before == "this handler in capitals" ? Sz(text::FoldCase(ut2003 + u"\\system\\velqor.exe \"%1\""))
                                                                      : before + '\0');
            }
        }
        Form1 form;
        form.RunPatch(c.utInstalled ? ut : base + u"\\nothing", c.ut2003Installed ? ut2003 : base + u"\\nothing");
        EXPECT_EQ(fake::desktop().registered, c.registered);
    }
}

// What the desktop registration says is added to the closing message; the
// registry writes stand either way.
TEST(DesktopSchemes, NotesFollowWellDone) {
    const std::u16string base = testfiles::FreshFolder();
    const std::u16string undoFile = UseUndoFolder(base);
    const std::u16string ut = base + u"\\ut", ut2003 = base + u"\\ut2003";
    testfiles::MakeGame(ut, u"unrealtournament.exe");
    testfiles::MakeGame(ut2003, u"ut2003.exe");
    registry().Reset();
    registry().Put("unreal\\Shell\\open\\command", "", sys::regSz, Sz(u"c:\\x\\UT2003.exe \"%1\""));
    fake::messages().clear();
    fake::desktop() = {};
    fake::desktop().notes[u"ut2k3"] = u"Could not register ut2k3 links with the Linux desktop: disk full";
    fake::desktop().notes[u"unreal"] = u"The Linux desktop opened unreal links with a.desktop; now Velqor does.";
    Form1 form;
    form.RunPatch(ut, ut2003);
    ASSERT_EQ(fake::messages().size(), 1u);
    EXPECT_EQ(fake::messages()[0].text,
              u"Well Done!\n\nCould not register ut2k3 links with the Linux desktop: disk full"
              u"\n\nThe Linux desktop opened unreal links with a.desktop; now Velqor does."
              u"\n\nWhat the patch replaced is saved in " + undoFile + u".\n" + sys::UndoHint(undoFile));
    const fake::StoredValue* command = registry().Get("ut2k3\\Shell\\open\\command", "");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->data, Sz(ut2003 + u"\\system\\velqor.exe \"%1\""));
}

}  // namespace
