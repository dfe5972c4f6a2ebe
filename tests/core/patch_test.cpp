#include <gtest/gtest.h>

#include "fakes/fake_message_box.h"
#include "fakes/fake_registry.h"
#include "support/test_files.h"
#include "patch/patch.h"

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
        base = testfiles::FreshFolder();
        ut = base + u"\\unrealtournament";
        ut2003 = base + u"\\ut2003";
        testfiles::MakeGame(ut, u"unrealtournament.exe");
        testfiles::MakeGame(ut2003, u"ut2003.exe");
        registry().Put("unreal\\Shell\\open\\command", "", sys::REG_SZ, Sz(u"c:\\old\\System\\UT2003.exe \"%1\""));
        registry().calls.clear();
    }

    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const auto& call : registry().CallsOf("set")) writes.push_back(call.key + "|" + call.value + "|" + call.data);
        return writes;
    }

    // The patch, with the message that the window would show.
    void Run(const std::u16string& utFolder, const std::u16string& ut2003Folder) {
        result = patch::RunPatch(utFolder, ut2003Folder);
    }
    std::vector<std::u16string> Messages() const {
        if (result.message.empty()) return {};
        return {result.MessageText()};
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

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(Patch, TwelveWritesCopyMessageAndRefresh) {
    Run(ut, ut2003);
    EXPECT_EQ(Writes(), Concat(UnrealWrites(ut), Ut2k3Writes(ut2003)));
    for (const auto& call : registry().CallsOf("set")) EXPECT_EQ(call.type, sys::REG_SZ);
    // The running program itself is the handler copy.
    ASSERT_TRUE(testfiles::IsFile(handler()));
    EXPECT_EQ(testfiles::ReadFile(handler()), testfiles::ReadFile(sys::ProgramPath()));
    EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Well Done!"});
    EXPECT_TRUE(result.refresh);
    EXPECT_EQ(patch::ReadStatus().statunreal, u"unreal:// = unrealtournament.exe");
    EXPECT_EQ(patch::ReadStatus().statut2k3, u"ut2k3:// = ut2003.exe");
}

// Which parts of the patch run, by what is found on disk and in the registry.
TEST_F(Patch, ConditionsOfEachStep) {
    struct Case {
        const char* why;
        bool utGame, unrealKey, ut2003Game, ut2k3Key, handlerThere;
        bool unrealWritten, ut2k3Written, copied, message;
    } cases[] = {
        {"no UT game: unreal untouched", false, true, true, false, false, false, true, true, true},
        {"no unreal key: never created", true, false, true, false, false, false, true, true, true},
        {"no UT2003 game: stop after unreal", true, true, false, false, false, true, false, false, false},
        {"ut2k3 registered: left as it is", true, true, true, true, false, true, false, true, true},
        {"handler there: not replaced", true, true, true, false, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        registry().Reset();
        fake::messages().clear();
        base = testfiles::FreshFolder();
        ut = base + u"\\ut";
        ut2003 = base + u"\\ut2003";
        testfiles::MakeFolder(ut + u"\\system");
        testfiles::MakeFolder(ut2003 + u"\\system");
        if (c.utGame) testfiles::WriteFile(ut + u"\\system\\unrealtournament.exe", "ut");
        if (c.ut2003Game) testfiles::WriteFile(ut2003 + u"\\system\\ut2003.exe", "ut2003");
        if (c.unrealKey) registry().Put("unreal", "", sys::REG_SZ, Sz(u"x"));
        if (c.ut2k3Key) registry().Put("ut2k3\\Shell\\open\\command", "", sys::REG_SZ, Sz(u"d:\\elsewhere\\x.exe \"%1\""));
        if (c.handlerThere) testfiles::WriteFile(handler(), "an older copy");
        registry().calls.clear();

        Run(ut, ut2003);

        std::vector<std::string> expected;
        if (c.unrealWritten) expected = UnrealWrites(ut);
        if (c.ut2k3Written) expected = Concat(expected, Ut2k3Writes(ut2003));
        EXPECT_EQ(Writes(), expected);
        if (!c.utGame) {
            for (const auto& call : registry().CallsOf("open")) EXPECT_NE(call.key, "unreal");
        }
        if (c.copied) EXPECT_EQ(testfiles::ReadFile(handler()), testfiles::ReadFile(sys::ProgramPath()));
        if (c.handlerThere) EXPECT_EQ(testfiles::ReadFile(handler()), "an older copy");
        if (!c.ut2003Game) EXPECT_FALSE(testfiles::IsFile(handler()));
        EXPECT_EQ(Messages(), c.message ? std::vector<std::u16string>{u"Well Done!"} : std::vector<std::u16string>{});
        // The status lines are refreshed exactly when the message was shown.
        EXPECT_EQ(result.refresh, c.message);
    }
}

// Folder texts are used as typed: a closing backslash doubles, blanks in front
// stay in the file tests and leave the written values.
TEST_F(Patch, FolderTextsAsTyped) {
    Run(ut, ut2003 + u"\\");
    EXPECT_EQ(Writes().back(), "UT2K3\\SHELL\\OPEN\\COMMAND||" + Sz(ut2003 + u"\\\\system\\velqor.exe \"%1\""));
    EXPECT_TRUE(testfiles::IsFile(ut2003 + u"\\\\system\\velqor.exe"));

    registry().Reset();
    registry().Put("unreal", "", sys::REG_SZ, Sz(u"x"));
    const std::u16string blanks = u"  ";
    testfiles::EnterFolder(base);  // the folder text is relative to it
    testfiles::MakeGame(blanks + u"ut2", u"ut2003.exe");
    Run(u"", blanks + u"ut2");
    EXPECT_EQ(Writes().back(), "UT2K3\\SHELL\\OPEN\\COMMAND||" + Sz(u"ut2\\system\\velqor.exe \"%1\""));
}

TEST_F(Patch, FailedWriteIsReportedNotWellDone) {
    registry().failSet[fake::Upper("ut2k3\\Shell\\open")] = sys::statusAccessDenied;
    Run(ut, ut2003);
    ASSERT_EQ(Messages().size(), 1u);
    const std::u16string message = Messages()[0];
    EXPECT_NE(message.find(u"HKEY_CLASSES_ROOT\\ut2k3\\Shell\\open:"), std::u16string::npos);
    EXPECT_NE(message.find(sys::StatusText(sys::statusAccessDenied)), std::u16string::npos);
    EXPECT_NE(message.find(u"administrator"), std::u16string::npos);
    // Nothing after the failed write: not the command, not the copy.
    EXPECT_EQ(Writes().size(), 6u + 5u);
    EXPECT_FALSE(testfiles::IsFile(handler()));
    EXPECT_TRUE(result.refresh);
    EXPECT_EQ(patch::ReadStatus().statunreal, u"unreal:// = unrealtournament.exe");
}

// A copy that cannot be made is shown and the program goes on.
TEST_F(Patch, FailedCopyIsReportedAndTheWindowRefreshed) {
    // A folder where the handler file belongs: not a file, and no copy can replace it.
    testfiles::MakeFolder(handler());
    Run(ut, ut2003);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0], u"Well Done!");
    EXPECT_NE(Messages()[0].find(u"velqor.exe"), std::u16string::npos);
    EXPECT_TRUE(result.refresh);
    EXPECT_EQ(patch::ReadStatus().statut2k3, u"ut2k3:// = ut2003.exe");
}
