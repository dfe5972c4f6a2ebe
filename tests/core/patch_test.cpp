#include <gtest/gtest.h>

#include "fakes/fake_message_box.h"
#include "common/text.h"
#include "fakes/fake_registry.h"
#include "support/test_files.h"
#include "patch/folders.h"
#include "patch/patch.h"
#include "patch/registrations.h"
#include "registry/basRegistry.h"

using fake::registry;

namespace {

std::string Sz(const std::u16string& text) { return sys::ToAnsi(text) + '\0'; }

// Two game installs in a fresh folder, the unreal scheme registered by the
// last game installed, no ut2k3 scheme and no handler copy yet.
class Patch : public testing::Test {
protected:
    void SetUp() override {
        registry().Reset();
        fake::messages().clear();
        base = FreshBase();
        ut = base + u"\\unrealtournament";
        ut2003 = base + u"\\ut2003";
        testfiles::MakeGame(ut, u"unrealtournament.exe");
        testfiles::MakeGame(ut2003, u"ut2003.exe");
        registry().Put("unreal\\Shell\\open\\command", "", sys::regSz, Sz(u"c:\\old\\System\\UT2003.exe \"%1\""));
        registry().calls.clear();
    }

    // A fresh folder for the test, with the account's folders of the undo file in it.
    static std::u16string FreshBase() {
        const std::u16string folder = testfiles::FreshFolder();
        fake::undoFolders() = {folder + u"\\ProgramData\\Velqor", folder + u"\\AppData\\Local\\Velqor", u""};
        testfiles::MakeFolder(fake::undoFolders().machine);
        testfiles::MakeFolder(fake::undoFolders().user);
        return folder;
    }

    // The undo file of an administrator's patch, and of a standard user's.
    static std::u16string MachineUndoFile() { return fake::undoFolders().machine + u"\\velqor-undo.reg"; }
    static std::u16string UserUndoFile() { return fake::undoFolders().user + u"\\velqor-undo.reg"; }

    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const auto& call : registry().CallsOf("set")) writes.push_back(call.key + "|" + call.value + "|" + call.data);
        return writes;
    }
    std::vector<std::string> SuccessfulWrites() const {
        std::vector<std::string> writes;
        for (const auto& call : registry().CallsOf("set"))
            if (call.status == 0) writes.push_back(call.key + "|" + call.value + "|" + call.data);
        return writes;
    }

    // The patch, with the message that the window would show.
    void Run(const std::u16string& utFolder, const std::u16string& ut2003Folder) {
        result = patch::RunPatch(utFolder, ut2003Folder);
    }
    // The message without the undo lines, which tests of their own look at.
    std::vector<std::u16string> Messages() const {
        if (result.message.empty()) return {};
        patch::PatchResult shown = result;
        shown.undo.clear();
        return {shown.MessageText()};
    }

    std::u16string handler() const { return ut2003 + u"\\system\\velqor.exe"; }

    patch::PatchResult result;
    std::u16string base, ut, ut2003;
};

std::vector<std::string> UnrealWrites(const std::u16string& ut) {
    return {
        "UNREAL||" + Sz(u"URL:Unreal Tournament Protocol"),
        "UNREAL|URL Protocol|" + Sz(u""),
        "UNREAL\\SHELL||" + Sz(u"open"),
        "UNREAL\\DEFAULTICON||" + Sz(ut + u"\\help\\Unreal.ico"),
        "UNREAL\\SHELL\\OPEN||" + Sz(u"&Play this UT level"),
        "UNREAL\\SHELL\\OPEN\\COMMAND||" + Sz(ut + u"\\System\\unrealtournament.exe \"%1\""),
    };
}

std::vector<std::string> Ut2k3Writes(const std::u16string& ut2003) {
    return {
        "UT2K3||" + Sz(u"URL:Unreal Tournament 2003 Protocol"),
        "UT2K3|URL Protocol|" + Sz(u""),
        "UT2K3\\DEFAULTICON||" + Sz(ut2003 + u"\\help\\Unreal.ico"),
        "UT2K3\\SHELL||" + Sz(u"Open"),
        "UT2K3\\SHELL\\OPEN||" + Sz(u"&Play this UT2003 level"),
        "UT2K3\\SHELL\\OPEN\\COMMAND||" + Sz(ut2003 + u"\\system\\velqor.exe \"%1\""),
    };
}

// A whole program of another version than the running one: the running
// program with more bytes after its end.
std::string AnotherVersion() { return testfiles::ReadFile(sys::ProgramPath()) + "another version"; }

// Whether a file holds what the running program's file holds (not printed:
// they are programs).
bool IsCopyOfTheProgram(const std::u16string& path) {
    return testfiles::ReadFile(path) == testfiles::ReadFile(sys::ProgramPath());
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(Patch, TwelveWritesCopyMessageAndRefresh) {
    Run(ut, ut2003);
    EXPECT_EQ(Writes(), Concat(UnrealWrites(ut), Ut2k3Writes(ut2003)));
    for (const auto& call : registry().CallsOf("set")) EXPECT_EQ(call.type, sys::regSz);
    // The running program itself is the handler copy.
    ASSERT_TRUE(testfiles::IsFile(handler()));
    EXPECT_TRUE(IsCopyOfTheProgram(handler()));
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Well Done!"});
    EXPECT_TRUE(result.refresh);
    EXPECT_EQ(patch::ReadStatus().statunreal, u"unreal:// = unrealtournament.exe");
    EXPECT_EQ(patch::ReadStatus().statut2k3, u"ut2k3:// = ut2003.exe");
}

std::vector<std::string> InUserClasses(std::vector<std::string> writes) {
    for (std::string& write : writes) write = "HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\" + write;
    return writes;
}

// Where the machine's classes refuse a registration with status 5 (a standard
// user, or a key that an installer locked), that registration alone goes
// whole, in order, to the user's own classes, and the closing message says
// so; HKEY_CLASSES_ROOT then shows it to this user, and the machine's keys
// stay as they were. An administrator's patch writes nothing there.
TEST_F(Patch, DeniedRegistrationsGoToTheUsersOwnClasses) {
    const std::string oldCommand = Sz(u"c:\\old\\System\\UT2003.exe \"%1\"");
    struct Case {
        const char* why;
        bool standardUser;
        const char* deniedKey;  // for an administrator: a machine's key that refuses writes
        bool unrealKey, ut2k3Works;
        bool unrealForUser, ut2k3ForUser;
        std::vector<const char16_t*> said;
    } cases[] = {
        {"administrator", false, nullptr, true, false, false, false, {u"Well Done!"}},
        {"standard user", true, nullptr, true, false, true, true,
         {u"Well Done!", u"\nunreal:// and ut2k3:// were registered for this Windows user only.",
          u"To register them for every user of this computer, first take this user's own away by importing the file "
          u"below, then run Velqor as administrator."}},
        {"standard user, no unreal key", true, nullptr, false, false, false, true,
         {u"Well Done!", u"\nut2k3:// was registered for this Windows user only.",
          u"To register it for every user of this computer, first take this user's own away by importing the file "
          u"below, then run Velqor as administrator."}},
        {"standard user, ut2k3 working for every user", true, nullptr, true, true, true, false,
         {u"Well Done!", u"\nunreal:// was registered for this Windows user only.",
          u"To register it for every user of this computer, first take this user's own away by importing the file "
          u"below, then run Velqor as administrator."}},
        {"administrator, an unreal key he may not change", false, "unreal", true, false, true, false,
         {u"Well Done!", u"\nunreal:// was registered for this Windows user only.",
          u"To register it for every user of this computer, first take this user's own away by importing the file "
          u"below, then run Velqor as administrator."}},
        {"administrator, no ut2k3 key may be made", false, "ut2k3", true, false, false, true,
         {u"Well Done!", u"\nut2k3:// was registered for this Windows user only.",
          u"To register it for every user of this computer, first take this user's own away by importing the file "
          u"below, then run Velqor as administrator."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        if (!c.unrealKey) registry().Reset();
        if (c.ut2k3Works) {
            testfiles::WriteProgram(handler(), AnotherVersion());
            for (const RegistryWrite& w : Ut2k3Registration(ut2003).Writes())
                registry().Put(sys::ToAnsi(w.key), sys::ToAnsi(w.valueName), sys::regSz, Sz(w.value));
        }
        registry().standardUser = c.standardUser;
        if (c.deniedKey) {
            (c.unrealKey && std::string(c.deniedKey) == "unreal" ? registry().failSet : registry().failCreate)
                [fake::Upper(c.deniedKey)] = sys::statusAccessDenied;
        }
        registry().calls.clear();

        Run(ut, ut2003);

        std::vector<std::string> expected;
        if (c.unrealKey) expected = c.unrealForUser ? InUserClasses(UnrealWrites(ut)) : UnrealWrites(ut);
        if (!c.ut2k3Works) expected = Concat(expected, c.ut2k3ForUser ? InUserClasses(Ut2k3Writes(ut2003)) : Ut2k3Writes(ut2003));
        EXPECT_EQ(SuccessfulWrites(), expected);
        EXPECT_EQ(result.message, std::vector<std::u16string>(c.said.begin(), c.said.end()));
        // Compared, not printed: they are programs.
        EXPECT_TRUE(c.ut2k3Works ? testfiles::ReadFile(handler()) == AnotherVersion() : IsCopyOfTheProgram(handler()));

        // This user sees the new registrations; the machine's stay as they were.
        if (c.unrealKey) EXPECT_EQ(patch::ReadStatus().statunreal, u"unreal:// = unrealtournament.exe");
        EXPECT_EQ(patch::ReadStatus().statut2k3, u"ut2k3:// = ut2003.exe");
        if (c.unrealForUser) EXPECT_EQ(registry().Get("unreal\\Shell\\open\\command", "")->data, oldCommand);
        if (c.ut2k3ForUser) EXPECT_FALSE(registry().Has("ut2k3"));
        if (!c.unrealForUser && !c.ut2k3ForUser) {
            EXPECT_EQ(Writes(), expected) << "no write was tried and refused";
            // Read before the first write, for the undo file; never written.
            for (const auto& call : registry().calls) {
                if (call.function == "set" || call.function == "create") {
                    EXPECT_EQ(call.key.find("HKEY_CURRENT_USER"), std::string::npos) << call.function;
                }
            }
        }
    }
}

// Which parts of the patch run, by what is found on disk and in the registry.
// Without UT2003 the unreal writes are still made, and the message says what
// was done; the unreal key is not looked at without Unreal Tournament.
TEST_F(Patch, ConditionsOfEachStep) {
    enum Said { WellDone, UnrealLeft, NoUt2003, NoUt2003Repointed };
    struct Case {
        const char* why;
        bool utGame, unrealKey, ut2003Game, ut2k3Elsewhere, handlerThere;
        bool unrealWritten, ut2k3Written, copied;
        Said said;
        bool replaced;  // the closing message names the ut2k3 command replaced
    } cases[] = {
        {"no UT game: unreal untouched, and said so", false, true, true, false, false, false, true, true, UnrealLeft, false},
        {"no UT game, no unreal key: the same", false, false, true, false, false, false, true, true, UnrealLeft, false},
        {"no unreal key: never created", true, false, true, false, false, false, true, true, WellDone, false},
        {"no UT2003 game: unreal re-pointed, and said so", true, true, false, false, false, true, false, false,
         NoUt2003Repointed, false},
        {"no UT2003 game, no UT game: nothing written", false, true, false, false, false, false, false, false, NoUt2003,
         false},
        {"no UT2003 game, no unreal key: nothing written", true, false, false, false, false, false, false, false, NoUt2003,
         false},
        {"ut2k3 starting another folder's handler: replaced, and said so", true, true, true, true, false, true, true, true,
         WellDone, true},
        {"handler there: not replaced", true, true, true, false, true, true, true, false, WellDone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        registry().Reset();
        base = FreshBase();
        ut = base + u"\\ut";
        ut2003 = base + u"\\ut2003";
        const std::u16string utGame = ut + u"\\system\\unrealtournament.exe";
        const std::u16string ut2003Game = ut2003 + u"\\system\\ut2003.exe";
        const std::u16string elsewhere = base + u"\\elsewhere\\system\\velqor.exe \"%1\"";
        testfiles::MakeFolder(ut + u"\\system");
        testfiles::MakeFolder(ut2003 + u"\\system");
        testfiles::MakeGame(base + u"\\elsewhere", u"velqor.exe");
        if (c.utGame) testfiles::WriteFile(utGame, "ut");
        if (c.ut2003Game) testfiles::WriteFile(ut2003Game, "ut2003");
        if (c.unrealKey) registry().Put("unreal", "", sys::regSz, Sz(u"x"));
        if (c.ut2k3Elsewhere) {
            for (const RegistryWrite& w : Ut2k3Registration(base + u"\\elsewhere").Writes())
                registry().Put(sys::ToAnsi(w.key), sys::ToAnsi(w.valueName), sys::regSz, Sz(w.value));
        }
        if (c.handlerThere) testfiles::WriteProgram(handler(), AnotherVersion());
        registry().calls.clear();

        Run(ut, ut2003);

        std::vector<std::string> expected;
        if (c.unrealWritten) expected = UnrealWrites(ut);
        if (c.ut2k3Written) expected = Concat(expected, Ut2k3Writes(ut2003));
        EXPECT_EQ(Writes(), expected);
        EXPECT_TRUE(registry().CallsOf("create").empty() == expected.empty());
        if (!c.utGame) {
            for (const auto& call : registry().calls) EXPECT_NE(call.key, "UNREAL") << call.function << " of the unreal key";
        }
        if (c.copied) EXPECT_TRUE(IsCopyOfTheProgram(handler()));
        if (c.handlerThere) EXPECT_TRUE(testfiles::ReadFile(handler()) == AnotherVersion());
        if (!c.ut2003Game) EXPECT_FALSE(testfiles::IsFile(handler()));
        const std::u16string noUt2003 = u"Unreal Tournament 2003 was not found: there is no file " + ut2003Game + u".";
        std::vector<std::u16string> said[] = {
            {u"Well Done!"},
            {u"Well Done!", u"unreal:// was left unchanged:",
             u"Unreal Tournament was not found: there is no file " + utGame + u"."},
            {noUt2003, u"Nothing was changed."},
            {noUt2003, u"unreal:// was pointed back at Unreal Tournament in " + ut + u"; nothing else was changed."},
        };
        if (c.replaced) said[c.said].push_back(u"The ut2k3:// command that was there was replaced: " + elsewhere);
        EXPECT_EQ(result.message, said[c.said]);
        // The status lines are read again whenever something may have changed.
        EXPECT_EQ(result.refresh, c.said != NoUt2003);
        // The undo lines come whenever the registry was written, without
        // UT2003 too; never a file beside a game.
        EXPECT_EQ(!result.undo.empty(), !expected.empty());
        if (c.said == NoUt2003Repointed) {
            ASSERT_FALSE(result.undo.empty());
            EXPECT_EQ(result.undo[0], u"What the patch replaced is saved in " + MachineUndoFile() + u".");
            EXPECT_TRUE(testfiles::IsFile(MachineUndoFile()));
        }
        EXPECT_FALSE(testfiles::IsFile(ut + u"\\system\\velqor-undo.reg"));
        EXPECT_FALSE(testfiles::IsFile(ut2003 + u"\\system\\velqor-undo.reg"));
    }
}

// A folder text ending in a backslash is used as typed: the backslash doubles.
TEST_F(Patch, FolderTextsAsTyped) {
    Run(ut, ut2003 + u"\\");
    EXPECT_EQ(Writes().back(), "UT2K3\\SHELL\\OPEN\\COMMAND||" + Sz(ut2003 + u"\\\\system\\velqor.exe \"%1\""));
    EXPECT_TRUE(testfiles::IsFile(ut2003 + u"\\\\system\\velqor.exe"));
}

// A program path with a blank or a tab stands in double quotes, else Windows
// starts c:\my.exe for c:\my games\...; the icon paths need none.
TEST_F(Patch, FoldersWithBlanksAreQuotedInTheCommands) {
    for (const std::u16string name : {u"my games", u"my  games"}) {
        SCOPED_TRACE(testing::PrintToString(name));
        registry().Reset();
        registry().Put("unreal", "", sys::regSz, Sz(u"x"));
        const std::u16string folder = FreshBase() + u"\\" + name;
        testfiles::MakeGame(folder + u"\\ut", u"unrealtournament.exe");
        testfiles::MakeGame(folder + u"\\ut2003", u"ut2003.exe");
        Run(folder + u"\\ut", folder + u"\\ut2003");
        ASSERT_EQ(Messages(), std::vector<std::u16string>{u"Well Done!"});
        const std::vector<std::string> writes = Writes();
        ASSERT_EQ(writes.size(), 12u);
        EXPECT_EQ(writes[3], "UNREAL\\DEFAULTICON||" + Sz(folder + u"\\ut\\help\\Unreal.ico"));
        EXPECT_EQ(writes[5], "UNREAL\\SHELL\\OPEN\\COMMAND||" +
                                 Sz(u"\"" + folder + u"\\ut\\System\\unrealtournament.exe\" \"%1\""));
        EXPECT_EQ(writes[11], "UT2K3\\SHELL\\OPEN\\COMMAND||" + Sz(u"\"" + folder + u"\\ut2003\\system\\velqor.exe\" \"%1\""));
        EXPECT_TRUE(testfiles::IsFile(folder + u"\\ut2003\\system\\velqor.exe"));
        // The status line keeps the closing quote of the program path.
        EXPECT_EQ(patch::ReadStatus().statut2k3, u"ut2k3:// = ut2003.exe\"");
    }
    // A tab, which Windows allows in no file name, is quoted all the same.
    EXPECT_EQ(UnrealRegistration(u"c:\\a\tb").command.value, u"\"c:\\a\tb\\System\\unrealtournament.exe\" \"%1\"");
    EXPECT_EQ(Ut2k3Registration(u"c:\\a\tb").command.value, u"\"c:\\a\tb\\system\\velqor.exe\" \"%1\"");
}

// A folder text that cannot make a working command is refused, naming the
// folder and the reason, when the patch would write it: the UT2003 folder,
// after the unreal writes, which step 1 makes without it; the UT folder only
// when its game is found and unreal:// registered, else step 1 leaves unreal
// alone as usual. A text where no game is found is a missing game.
TEST_F(Patch, FoldersThatCannotWorkAreRefusedWhereUsed) {
    struct Case {
        std::u16string folder;
        const char16_t* reason;  // nullptr: no game can be there
        bool plant = false;      // the game is put there, so that the folder is judged
    } cases[] = {
        {u"ut2003", nullptr},
        {u"\\ut2003", nullptr},
        {u"", nullptr},
        {u"\\\\server", nullptr},
        {u"c:\\ut\"2003", nullptr},
        {base + u"\\\u6e38\u620f", u"code page cannot hold", true},
        {base + u"\\ut\u2003", u"code page cannot hold", true},
        {base + u"\\ut\n2003", u"control character", true},
        {base + u"\\ut\r2003", u"control character", true},
        {base + u"\\ut\x01" u"2003", u"control character", true},
        {base + u"\\ut\t2003", u"control character", true},
        {base + u"\\100%1 UT", u"percent sign", true},
        {base + u"\\a%LOCALAPPDATA", u"percent sign", true},
        {base + u"\\a%~b", u"percent sign", true},
    };
    for (const Case& c : cases) {
        for (bool asUt2003 : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(sys::ToAnsi(c.folder)) + (asUt2003 ? " as the UT2003 folder" : " as the UT folder"));
            registry().Reset();
            registry().Put("unreal", "", sys::regSz, Sz(u"x"));
            if (c.plant) testfiles::MakeGame(c.folder, asUt2003 ? u"ut2003.exe" : u"unrealtournament.exe");
            // A name the test's own file functions cannot make (the code page's
            // limits on Windows) leaves the game missing.
            const bool found = c.plant && patch::FileExists(c.folder + (asUt2003 ? u"\\system\\ut2003.exe"
                                                                               : u"\\system\\unrealtournament.exe"));
            registry().calls.clear();
            Run(asUt2003 ? ut : c.folder, asUt2003 ? c.folder : ut2003);
            const std::u16string game = asUt2003 ? u"Unreal Tournament 2003" : u"Unreal Tournament";
            const std::u16string why =
                found ? u"The " + game + u" folder \"" + c.folder + u"\" cannot be used: "
                         : game + u" was not found: there is no file " + c.folder +
                               (asUt2003 ? u"\\system\\ut2003.exe." : u"\\system\\unrealtournament.exe.");
            ASSERT_EQ(result.message.size(), asUt2003 ? 2u : 3u) << sys::ToAnsi(result.MessageText());
            if (asUt2003) {
                EXPECT_EQ(result.message[0].rfind(why, 0), 0u) << sys::ToAnsi(result.message[0]);
                EXPECT_EQ(result.message[1], u"unreal:// was pointed back at Unreal Tournament in " + ut +
                                                 u"; nothing else was changed.");
                EXPECT_EQ(Writes(), UnrealWrites(ut));
                EXPECT_FALSE(testfiles::IsFile(c.folder + u"\\system\\velqor.exe"));
            } else {
                EXPECT_EQ(result.message[0], u"Well Done!");
                EXPECT_EQ(result.message[1], u"unreal:// was left unchanged:");
                EXPECT_EQ(result.message[2].rfind(why, 0), 0u) << sys::ToAnsi(result.message[2]);
                EXPECT_EQ(Writes(), Ut2k3Writes(ut2003));
                EXPECT_TRUE(IsCopyOfTheProgram(handler()));
            }
            if (found) {
                EXPECT_NE(result.message[asUt2003 ? 0 : 2].find(c.reason), std::u16string::npos);
            }
            EXPECT_TRUE(result.refresh);
        }
    }
}

// Folder texts that Windows reads as full paths work, and the registration
// they make is kept by the next patch: a slash for a backslash, a closing
// dot, \\?\ in front.
TEST_F(Patch, FolderFormsThatWindowsReads) {
    for (int form = 0; form < 3; ++form) {
        SetUp();
        std::u16string folder = ut2003;
        if (form == 0) for (char16_t& c : folder) if (c == u'\\') c = u'/';
        if (form == 1) folder += u".";
        if (form == 2) folder = u"\\\\?\\" + folder;
        SCOPED_TRACE(sys::ToAnsi(folder));
        Run(ut, folder);
        ASSERT_EQ(Messages(), std::vector<std::u16string>{u"Well Done!"});
        EXPECT_EQ(Writes(), Concat(UnrealWrites(ut), Ut2k3Writes(folder)));
        EXPECT_TRUE(IsCopyOfTheProgram(handler()));
        // Patched again with the folder as it reads plainly: kept.
        registry().calls.clear();
        Run(ut, ut2003);
        EXPECT_EQ(Writes(), UnrealWrites(ut));
    }
}

// What a full path is, and which folder texts are refused and why.
TEST(FolderRules, FullPathsAndCommandPrograms) {
    struct Case {
        std::u16string path;
        bool full;
    } paths[] = {
        {u"c:\\", true}, {u"Z:\\games", true}, {u"\\\\server\\share", true}, {u"\\\\server\\share\\ut2003", true},
        {u"c:", true}, {u"d:", true}, {u"c:/ut2003", true}, {u"c:/", true}, {u"//server/share", true},
        {u"\\\\?\\c:\\ut2003", true}, {u"c:\\ut2003.", true},
        {u"1:\\x", false}, {u"c:ut2003", false}, {u"\\\\\\share", false}, {u"\\\\server\\\\x", false},
        {u"\\\\?\\", false}, {u"\\\\?\\ut2003", false}, {u"/ut2003", false}, {u"ut2003", false},
    };
    for (const Case& c : paths) EXPECT_EQ(IsFullPath(c.path), c.full) << sys::ToAnsi(c.path);

    // A percent sign is refused where the shell reads it as a parameter: before
    // a digit, *, ~ or a letter; Wine's shell reads every one.
    const bool every = sys::ShellReadsEveryPercent();
    struct Folder {
        std::u16string folder;
        bool refused;
    } folders[] = {
        {u"c:\\games\\100% UT", every}, {u"c:\\games\\100%", every}, {u"c:\\a%-b", every},
        {u"c:\\a%1", true}, {u"c:\\a%9b", true}, {u"c:\\a%*", true}, {u"c:\\a%~b", true}, {u"c:\\%L", true},
        {u"c:\\%windir%", true}, {u"c:\\ut\"2003", true}, {u"c:\\ut2003", false}, {u"d:", false},
        {u"  c:\\ut2003", true},
        {u"c:\\ut\n2003", true}, {u"c:\\ut\x1f", true}, {u"c:\\a\tb", true}, {u"c:\\a\x7f" u"b", false},
    };
    for (const Folder& f : folders) EXPECT_EQ(!FolderProblem(f.folder).empty(), f.refused) << sys::ToAnsi(f.folder);

    // The program of a command, as Windows takes it, and what follows it.
    struct Command {
        std::u16string command, program, arguments;
    } commands[] = {
        {u"c:\\ut2003\\system\\velqor.exe \"%1\"", u"c:\\ut2003\\system\\velqor.exe", u" \"%1\""},
        {u"\"c:\\my games\\velqor.exe\" \"%1\"", u"c:\\my games\\velqor.exe", u" \"%1\""},
        {u"c:\\my games\\velqor.exe \"%1\"", u"c:\\my", u" games\\velqor.exe \"%1\""},
        {u"c:\\my\tgames\\velqor.exe", u"c:\\my", u"\tgames\\velqor.exe"},
        {u"\"c:\\unclosed", u"c:\\unclosed", u""},
        {u"c:\\alone.exe", u"c:\\alone.exe", u""},
        {u"", u"", u""},
    };
    for (const Command& c : commands) {
        EXPECT_EQ(ProgramOfCommand(c.command), c.program) << sys::ToAnsi(c.command);
        EXPECT_EQ(ArgumentsOfCommand(c.command), c.arguments) << sys::ToAnsi(c.command);
    }

    // Paths compared as Windows reads them.
    struct Same {
        std::u16string a, b;
        bool same;
    } pairs[] = {
        {u"c:\\ut2003\\system\\velqor.exe", u"C:\\UT2003\\SYSTEM\\VELQOR.EXE", true},
        {u"c:/ut2003/system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", true},
        {u"c:\\ut2003\\\\system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", true},
        {u"c:\\ut2003.\\system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", true},
        {u"c:\\ut2003\\.\\x\\..\\system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", true},
        {u"c:\\ut2003\\system\\velqor.exe. ", u"c:\\ut2003\\system\\velqor.exe", true},
        {u"\\\\?\\c:\\ut2003\\system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", true},
        {u"c:\\\u00e9t\u00e9\\velqor.exe", u"C:\\\u00c9T\u00c9\\VELQOR.EXE", true},
        {u"c:\\ut2003...\\system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", false},
        {u"\\\\?\\c:\\ut2003.\\system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", false},
        {u"c:\\ut2003\\system\\velqor.exe", u"d:\\ut2003\\system\\velqor.exe", false},
        {u"c:\\ut2004\\system\\velqor.exe", u"c:\\ut2003\\system\\velqor.exe", false},
    };
    for (const Same& p : pairs) EXPECT_EQ(SamePath(p.a, p.b), p.same) << sys::ToAnsi(p.a) << " / " << sys::ToAnsi(p.b);
}

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

// A ut2k3 registration is kept only when its command starts the handler copy
// of the UT2003 folder given with the link as its one argument, compared as
// Windows reads it; then only its missing values are written (and a default
// verb other than open). Any other command is replaced, all six values anew,
// and the closing message names it: "Well Done!" must mean that links reach
// this game.
TEST_F(Patch, Ut2k3RegistrationIsKeptOnlyWhenItStartsThisHandler) {
    testfiles::MakeGame(base + u"\\elsewhere", u"velqor.exe");
    SetVariable("VELQOR_TEST_GAMES", sys::ToAnsi(base).c_str());
    std::u16string upper = ut2003;
    for (char16_t& c : upper) if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    const std::u16string handlerPath = ut2003 + u"\\system\\velqor.exe";
    const std::u16string elsewhere = base + u"\\elsewhere\\system\\velqor.exe \"%1\"";
    struct Case {
        std::string why;
        RegValue command;
        std::uint32_t type = sys::regSz;
        bool kept = false;
        int missing = -1;  // which of the six values is left out
        const char16_t* verb = u"Open";
    } cases[] = {
        {"as the patch writes it", handlerPath + u" \"%1\"", sys::regSz, true},
        {"quoted", u"\"" + handlerPath + u"\" \"%1\"", sys::regSz, true},
        {"other letter case", upper + u"\\SYSTEM\\VELQOR.EXE \"%1\"", sys::regSz, true},
        {"blanks around the argument", handlerPath + u"  \"%1\" ", sys::regSz, true},
        {"REG_EXPAND_SZ, expanded", u"%velqor_test_games%\\ut2003\\system\\velqor.exe \"%1\"", sys::regExpandSz, true},
        {"kept, its icon missing", handlerPath + u" \"%1\"", sys::regSz, true, 2},
        {"kept, the verb's menu text missing", handlerPath + u" \"%1\"", sys::regSz, true, 4},
        {"kept, URL Protocol missing", handlerPath + u" \"%1\"", sys::regSz, true, 1},
        {"kept, the default verb in capitals", handlerPath + u" \"%1\"", sys::regSz, true, -1, u"OPEN"},
        {"kept, no default verb named", handlerPath + u" \"%1\"", sys::regSz, true, -1, u""},
        {"kept, another default verb rewritten", handlerPath + u" \"%1\"", sys::regSz, true, -1, u"edit"},
        {"another folder's handler (the game moved)", elsewhere},
        {"another program", base + u"\\elsewhere\\system\\other.exe \"%1\""},
        {"the handler without \"%1\": it would open its window", handlerPath},
        {"something after \"%1\"", handlerPath + u" \"%1\" -log"},
        {"%1 unquoted", handlerPath + u" %1"},
        {"%L for the link", handlerPath + u" \"%L\""},
        {"an unknown variable", u"%velqor_no_such%\\ut2003\\system\\velqor.exe \"%1\"", sys::regExpandSz},
        {"a number as the command", std::int32_t(42), sys::regDword},
        {"an empty command", u""},
        {"no command at all", u"", sys::regSz, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        registry().Reset();
        registry().Put("unreal", "", sys::regSz, Sz(u"x"));
        const std::vector<RegistryWrite> layout = Ut2k3Registration(ut2003).Writes();
        for (std::size_t i = 0; i < layout.size(); ++i) {
            if (int(i) == c.missing) continue;
            std::string data = Sz(layout[i].value);
            if (layout[i].key == u"ut2k3\\Shell") data = Sz(c.verb);
            std::uint32_t type = sys::regSz;
            if (i + 1 == layout.size()) {
                type = c.type;
                if (const auto* number = std::get_if<std::int32_t>(&c.command)) data = std::string(reinterpret_cast<const char*>(number), 4);
                else data = Sz(std::get<std::u16string>(c.command));
            }
            registry().Put(sys::ToAnsi(layout[i].key), sys::ToAnsi(layout[i].valueName), type, data);
        }
        registry().calls.clear();
        Run(ut, ut2003);
        std::vector<std::string> expected = UnrealWrites(ut);
        const std::vector<std::string> all = Ut2k3Writes(ut2003);
        std::vector<std::u16string> said = {u"Well Done!"};
        if (c.kept) {
            if (c.missing >= 0) expected.push_back(all[c.missing]);
            if (std::u16string(c.verb) == u"edit") expected.push_back(all[3]);
        } else {
            expected = Concat(expected, all);
            if (c.missing != 5) {
                // The one REG_EXPAND_SZ replaced names no variable that is set: it reads as written.
                const std::u16string shown = c.type == sys::regDword ? u"(a value that is not a text)"
                                                                     : std::get<std::u16string>(c.command);
                if (!shown.empty()) said.push_back(u"The ut2k3:// command that was there was replaced: " + shown);
            }
        }
        EXPECT_EQ(Writes(), expected);
        EXPECT_EQ(Messages(), std::vector<std::u16string>{[&] {
                      std::u16string text;
                      for (const auto& line : said) text += (text.empty() ? u"" : u"\n") + line;
                      return text;
                  }()});
    }
}

// A look into the registry that fails for any reason but "not found" stops the
// patch before its first write; "not found" means absent.
TEST_F(Patch, FailedLookupsStopThePatch) {
    registry().Put("unreal", "", sys::regSz, Sz(u"x"));
    for (const RegistryWrite& w : Ut2k3Registration(ut2003).Writes())
        registry().Put(sys::ToAnsi(w.key), sys::ToAnsi(w.valueName), sys::regSz, Sz(w.value));
    testfiles::WriteFile(handler(), "an older copy");
    const std::int32_t busy = 170;  // ERROR_BUSY
    struct Case {
        bool open;  // the key's open fails, else the reads of its values
        std::string key;
        std::int32_t status;
    } cases[] = {
        {true, "unreal", sys::statusAccessDenied},
        {true, "unreal", busy},
        {true, "ut2k3", busy},
        {true, "ut2k3\\Shell\\open\\command", sys::statusAccessDenied},
        {false, "ut2k3\\Shell\\open\\command", busy},
        {false, "ut2k3", sys::statusInvalidHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (c.open ? " open" : " query") + " status " + std::to_string(c.status));
        registry().failOpen.clear();
        registry().failQuery.clear();
        (c.open ? registry().failOpen : registry().failQuery)[fake::Upper(c.key)] = c.status;
        registry().calls.clear();
        Run(ut, ut2003);
        EXPECT_EQ(result.message,
                  (std::vector<std::u16string>{u"Could not read the registry key HKEY_CLASSES_ROOT\\" +
                                                   sys::FromAnsi(c.key) + u": " + sys::StatusText(c.status),
                                               u"Nothing was changed."}));
        EXPECT_FALSE(result.refresh);
        EXPECT_EQ(Writes(), std::vector<std::string>{});
        EXPECT_EQ(testfiles::ReadFile(handler()), "an older copy");
    }

    // Without Unreal Tournament the unreal key is never looked at, so one that
    // cannot be read stops nothing.
    registry().failQuery.clear();
    registry().failOpen = {{"UNREAL", busy}};
    registry().calls.clear();
    Run(base + u"\\no ut here", ut2003);
    EXPECT_EQ(result.message[0], u"Well Done!");
    EXPECT_EQ(result.message[1], u"unreal:// was left unchanged:");
    EXPECT_EQ(Writes(), std::vector<std::string>{}) << "ut2k3:// already starts this handler";

    // "Not found" from the open is an absent key: the scheme is written.
    registry().failQuery.clear();
    registry().failOpen = {{"UT2K3", sys::statusFileNotFound}};
    registry().calls.clear();
    Run(ut, ut2003);
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Well Done!"});
    EXPECT_EQ(Writes(), Concat(UnrealWrites(ut), Ut2k3Writes(ut2003)));
}

// What an interrupted copy left beside the handler goes with the next patch,
// whether a copy follows or the handler is there already; only that exact
// name form goes, never a file of the user's that merely begins like one.
TEST_F(Patch, LeftoversOfAnInterruptedCopyAreRemoved) {
    for (bool handlerThere : {false, true}) {
        SCOPED_TRACE(handlerThere ? "handler there" : "no handler");
        const std::u16string leftover = handler() + u".velqor-copy-0123456789abcdef";
        const std::u16string kept[] = {
            ut2003 + u"\\system\\velqor.exe.bak",
            handler() + u".velqor-copy-notes.txt",
            handler() + u".velqor-copy-0123456789abcdef0",
            // Another letter case (names that differ only so are one file on Windows).
            handler() + u".velqor-copy-FEDCBA9876543210",
            ut2003 + u"\\system\\VELQOR.EXE.VELQOR-COPY-0011223344556677",
        };
        testfiles::WriteFile(leftover, "half a cop");
        for (const std::u16string& file : kept) testfiles::WriteFile(file, "the user's");
        if (handlerThere) testfiles::WriteProgram(handler(), AnotherVersion());
        Run(ut, ut2003);
        EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Well Done!"});
        EXPECT_FALSE(testfiles::IsFile(leftover));
        for (const std::u16string& file : kept) EXPECT_EQ(testfiles::ReadFile(file), "the user's") << sys::ToAnsi(file);
        if (handlerThere) EXPECT_TRUE(testfiles::ReadFile(handler()) == AnotherVersion());
        if (!handlerThere) EXPECT_TRUE(IsCopyOfTheProgram(handler()));
    }
}

// A handler file that is not a whole program cannot start the game, so it is
// replaced; a whole one stays, whatever its version.
TEST_F(Patch, BrokenHandlerIsReplacedAWholeOneKept) {
    const std::string program = testfiles::ReadFile(sys::ProgramPath());
    const struct {
        const char* what;
        std::string contents;
        bool kept;
    } cases[] = {
        {"a truncated copy", program.substr(0, program.size() / 2), false},
        {"the headers alone", program.substr(0, 4096), false},
        {"a few bytes", "MZ", false},
        {"an empty file", "", false},
        {"a text", "velqor.exe\r\n", false},
        {"a whole program of another version", AnotherVersion(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        registry().Reset();
        testfiles::WriteProgram(handler(), c.contents);
        Run(ut, ut2003);
        EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Well Done!"});
        if (c.kept) EXPECT_TRUE(testfiles::ReadFile(handler()) == c.contents);
        else EXPECT_TRUE(IsCopyOfTheProgram(handler()));
    }
}

// A write that fails for any reason but a denied machine key stops the patch
// with the key and the reason; so does a denied write to the user's own key.
TEST_F(Patch, FailedWriteIsReportedNotWellDone) {
    const std::string userClasses = "HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\";
    struct Case {
        const char* why;
        std::int32_t status;
        bool userDenied;  // the user's own classes refuse it too
        const char16_t* key;
        std::size_t writesMade;  // the writes that succeeded before the failed one
        bool administratorHint;
    } cases[] = {
        {"a busy store", sys::statusSharingViolation, false, u"HKEY_CLASSES_ROOT\\ut2k3\\Shell\\open", 6 + 4, false},
        {"denied for the user too", sys::statusAccessDenied, true,
         u"HKEY_CURRENT_USER\\Software\\Classes\\ut2k3\\Shell\\open", 6 + 4 + 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        registry().failSet[fake::Upper("ut2k3\\Shell\\open")] = c.status;
        if (c.userDenied) registry().failSet[userClasses + fake::Upper("ut2k3\\Shell\\open")] = c.status;
        Run(ut, ut2003);
        ASSERT_EQ(Messages().size(), 1u);
        const std::u16string message = Messages()[0];
        EXPECT_EQ(message.rfind(u"Could not write the registry key " + std::u16string(c.key) + u": " +
                                    sys::StatusText(c.status), 0), 0u) << sys::ToAnsi(message);
        EXPECT_EQ(message.find(u"administrator") != std::u16string::npos, c.administratorHint) << sys::ToAnsi(message);
        // Nothing after the failed write: not the command, not the copy.
        EXPECT_EQ(SuccessfulWrites().size(), c.writesMade);
        EXPECT_FALSE(testfiles::IsFile(handler()));
        EXPECT_TRUE(result.refresh);
        EXPECT_EQ(patch::ReadStatus().statunreal, u"unreal:// = unrealtournament.exe");
    }
}

// A handler copy that cannot be made is found before the first write: the
// message says why, and nothing is changed.
TEST_F(Patch, AHandlerCopyThatCannotBeMadeIsRefusedBeforeAnyWrite) {
    // Under Windows a UT2003 folder so long that the copy's temporary name
    // beside velqor.exe passes 259 characters.
    std::u16string longFolder = base;
    while (longFolder.size() + std::u16string(u"\\system\\velqor.exe").size() + 29 < 260) longFolder += u"\\long folder";
    struct Case {
        const char* why;
        std::u16string ut2003;
        bool folderInPlace;  // a folder stands under the handler's name
        std::u16string said;
    } cases[] = {
        {"a folder in the handler's place", ut2003, true, ut2003 + u"\\system\\velqor.exe is a folder."},
#ifdef _WIN32
        {"a folder too long for the copy", longFolder, false, u"the path is too long."},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testfiles::MakeGame(c.ut2003, u"ut2003.exe");
        if (c.folderInPlace) testfiles::MakeFolder(c.ut2003 + u"\\system\\velqor.exe");
        registry().calls.clear();
        Run(ut, c.ut2003);
        ASSERT_EQ(result.message.size(), 2u) << sys::ToAnsi(result.MessageText());
        EXPECT_NE(result.message[0].find(c.said), std::u16string::npos) << sys::ToAnsi(result.message[0]);
        EXPECT_EQ(result.message[1], u"Nothing was changed.");
        EXPECT_FALSE(result.refresh);
        EXPECT_EQ(Writes(), std::vector<std::string>{});
        if (!c.folderInPlace) EXPECT_FALSE(testfiles::IsFile(c.ut2003 + u"\\system\\velqor.exe"));
    }
}

// The closing message of outcomes that leave something out when the message
// is made along the way: each says all that was done, and where the file is
// that puts it back.
TEST_F(Patch, ClosingMessageOfEachOutcome) {
    const std::u16string forThisUser =
        u"To register it for every user of this computer, first take this user's own away by importing the file "
        u"below, then run Velqor as administrator.";
    const std::u16string busy = sys::StatusText(sys::statusSharingViolation);
    // Folders below the test's folder; "unrealtournament" and "ut2003" hold the games.
    struct Case {
        const char* why;
        void (*before)(const std::u16string& ut, const std::u16string& ut2003);  // earlier patches, the registry
        const char16_t *utFolder, *ut2003Folder;
        std::vector<std::u16string> said;  // "<base>" stands for the test's folder
        bool undoLines;
    } cases[] = {
        {"an unusable UT folder, UT2003 missing", [](const std::u16string&, const std::u16string&) {}, u"100%1 UT",
         u"no ut2003 here",
         {u"Unreal Tournament 2003 was not found: there is no file <base>\\no ut2003 here\\system\\ut2003.exe.",
          u"The Unreal Tournament folder \"<base>\\100%1 UT\" cannot be used: the percent sign in it would be read "
          u"by the shell as a parameter of the registered command.",
          u"Nothing was changed."},
         false},
        {"a write that fails partway",
         [](const std::u16string&, const std::u16string&) {
             registry().failSet[fake::Upper("ut2k3\\Shell\\open")] = sys::statusSharingViolation;
         },
         u"unrealtournament", u"ut2003",
         {u"Could not write the registry key HKEY_CLASSES_ROOT\\ut2k3\\Shell\\open: " + busy,
          u"Before that, unreal:// was written."},
         true},
        {"a standard user's later patch, whose writes the user's classes take",
         [](const std::u16string& ut, const std::u16string& ut2003) {
             registry().standardUser = true;
             patch::RunPatch(ut, ut2003);
             registry().keys.erase("HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\UT2K3\\DEFAULTICON");
         },
         u"unrealtournament", u"ut2003",
         {u"Well Done!", u"\nunreal:// and ut2k3:// were registered for this Windows user only.",
          u"To register them for every user of this computer, first take this user's own away by importing the file "
          u"below, then run Velqor as administrator."},
         true},
        {"an administrator after a standard user, from the same account",
         [](const std::u16string& ut, const std::u16string& ut2003) {
             registry().standardUser = true;
             patch::RunPatch(ut, ut2003);
             registry().standardUser = false;
         },
         // ut2k3, which the patch keeps as it was, stays this user's too.
         u"ut second", u"ut2003",
         {u"Well Done!", u"\nunreal:// and ut2k3:// were registered for this Windows user only.",
          u"To register them for every user of this computer, first take this user's own away by importing the file "
          u"below, then run Velqor as administrator."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        testfiles::MakeGame(base + u"\\100%1 UT", u"unrealtournament.exe");
        testfiles::MakeGame(base + u"\\ut second", u"unrealtournament.exe");
        c.before(ut, ut2003);
        Run(base + u"\\" + c.utFolder, base + u"\\" + c.ut2003Folder);
        std::vector<std::u16string> said;
        for (const std::u16string& line : c.said) said.push_back(text::ReplaceAll(line, u"<base>", base));
        EXPECT_EQ(result.message, said);
        const std::u16string undoFile = registry().standardUser ? UserUndoFile() : MachineUndoFile();
        std::vector<std::u16string> undo;
        if (c.undoLines) undo = {u"What the patch replaced is saved in " + undoFile + u".", sys::UndoHint(undoFile)};
        EXPECT_EQ(result.undo, undo);
    }
}
