// The undo file against the fake registry: importing it gives back the
// registry as it was before the first patch.
#include <gtest/gtest.h>

#include "fakes/fake_registry.h"
#include "patch/patch.h"
#include "patch/registrations.h"
#include "registry/reg_file.h"
#include "support/test_files.h"

using fake::registry;

namespace {

std::string Sz(const std::u16string& text) { return sys::ToAnsi(text) + '\0'; }

std::string Narrow(const std::vector<unsigned char>& utf16) {
    std::string ansi;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) ansi += static_cast<char>(utf16[i]);
    return ansi;
}

// What the registry editor does with the file, on the fake registry.
void Import(const std::u16string& file) {
    std::vector<regfile::Key> keys;
    std::u16string error;
    ASSERT_TRUE(regfile::Parse(testfiles::ReadFile(file), keys, error)) << sys::ToAnsi(error);
    const std::string root = "HKEY_CLASSES_ROOT\\", user = "HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\",
                      machine = "HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES\\";
    for (const regfile::Key& key : keys) {
        const std::string path = fake::Upper(sys::ToAnsi(key.path));
        // Where the line lands, as the fake names keys: the user's classes by
        // their full name, the machine's below HKEY_CLASSES_ROOT's; a line of
        // HKEY_CLASSES_ROOT in the user's where the user's hold that key.
        std::string below;
        if (path.rfind(user, 0) == 0) {
            below = "HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\" + path.substr(user.size());
        } else if (path.rfind(machine, 0) == 0) {
            below = path.substr(machine.size());
        } else {
            ASSERT_EQ(path.rfind(root, 0), 0u) << path;
            below = path.substr(root.size());
            if (registry().keys.count("HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\" + below)) {
                below = "HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\" + below;
            }
        }
        if (key.remove) {
            for (auto it = registry().keys.begin(); it != registry().keys.end();) {
                const bool under = it->first == below || it->first.rfind(below + "\\", 0) == 0;
                it = under ? registry().keys.erase(it) : std::next(it);
            }
            continue;
        }
        for (std::size_t at = below.find('\\'); at != std::string::npos; at = below.find('\\', at + 1))
            registry().keys[below.substr(0, at)];
        auto& values = registry().keys[below];
        for (const regfile::Value& value : key.values) {
            const std::string name = fake::Upper(sys::ToAnsi(value.name));
            if (value.remove) {
                values.erase(name);
            } else {
                const bool text = value.type == sys::regSz || value.type == sys::regExpandSz;
                values[name] = {value.type, text ? Narrow(value.data) : std::string(value.data.begin(), value.data.end())};
            }
        }
    }
}

using Keys = std::map<std::string, std::map<std::string, fake::StoredValue>>;

std::string Shown(const Keys& keys) {
    std::string text;
    for (const auto& [key, values] : keys) {
        text += "[" + key + "]\n";
        for (const auto& [name, value] : values) text += name + "=" + std::to_string(value.type) + ":" + value.data + "\n";
    }
    return text;
}

class Undo : public testing::Test {
protected:
    void SetUp() override {
        registry().Reset();
        base = testfiles::FreshFolder();
        ut = base + u"\\ut";
        ut2003 = base + u"\\ut2003";
        testfiles::MakeGame(ut, u"unrealtournament.exe");
        testfiles::MakeGame(base + u"\\ut second", u"unrealtournament.exe");
        testfiles::MakeGame(ut2003, u"ut2003.exe");
        fake::undoFolders() = {base + u"\\ProgramData\\Velqor", base + u"\\AppData\\Local\\Velqor", u""};
        testfiles::MakeFolder(fake::undoFolders().machine);
        testfiles::MakeFolder(fake::undoFolders().user);
        // The unreal scheme as UT2003's installer leaves it, one value of another type.
        registry().Put("unreal", "", sys::regSz, Sz(u"URL:Unreal Tournament 2003 Protocol"));
        registry().Put("unreal", "URL Protocol", sys::regSz, Sz(u""));
        registry().Put("unreal", "EditFlags", sys::regDword, std::string("\x02\x00\x00\x00", 4));
        registry().Put("unreal\\DefaultIcon", "", sys::regExpandSz, Sz(u"%ProgramFiles%\\ut2003\\help\\Unreal.ico"));
        registry().Put("unreal\\shell\\open\\command", "", sys::regSz, Sz(u"c:\\ut2003\\System\\UT2003.exe \"%1\""));
    }

    // An administrator's patch keeps it in the administrators' folder.
    std::u16string UndoFile() const { return fake::undoFolders().machine + u"\\velqor-undo.reg"; }

    // The patch stops with `said` in its first line, before any write.
    void ExpectNothingChanged(const std::u16string& said) {
        const Keys before = registry().keys;
        registry().calls.clear();
        const patch::PatchResult result = patch::RunPatch(ut, ut2003);
        ASSERT_EQ(result.message.size(), 2u) << sys::ToAnsi(result.MessageText());
        EXPECT_NE(result.message[0].find(said), std::u16string::npos) << sys::ToAnsi(result.message[0]);
        EXPECT_EQ(result.message[1], u"Nothing was changed.");
        EXPECT_TRUE(result.undo.empty());
        EXPECT_TRUE(registry().CallsOf("set").empty());
        EXPECT_TRUE(registry().CallsOf("create").empty());
        EXPECT_EQ(Shown(registry().keys), Shown(before));
        EXPECT_FALSE(testfiles::IsFile(ut2003 + u"\\system\\velqor.exe"));
    }

    std::u16string base, ut, ut2003;
};

}  // namespace

// One patch, then the file: the registry is back as before, key for key.
TEST_F(Undo, ImportGivesBackTheRegistryBeforeThePatch) {
    const Keys before = registry().keys;
    const patch::PatchResult result = patch::RunPatch(ut, ut2003);
    ASSERT_EQ(result.message.front(), u"Well Done!");
    ASSERT_NE(Shown(registry().keys), Shown(before));
    EXPECT_EQ(result.undo.at(0), u"What the patch replaced is saved in " + UndoFile() + u".");
    EXPECT_EQ(result.undo.at(1), sys::UndoHint(UndoFile()));
    EXPECT_NE(result.MessageText().find(UndoFile()), std::u16string::npos);

    Import(UndoFile());
    EXPECT_EQ(Shown(registry().keys), Shown(before));
}

// A later patch never replaces the state from before the first one, adds what
// it changes that the file does not hold yet, and writes nothing else.
TEST_F(Undo, LaterPatchesKeepTheFirstState) {
    const Keys before = registry().keys;
    patch::RunPatch(ut, ut2003);
    const std::string first = testfiles::ReadFile(UndoFile());

    // Another UT folder: the unreal values change again, the file must not.
    patch::RunPatch(base + u"\\ut second", ut2003);
    EXPECT_EQ(testfiles::ReadFile(UndoFile()), first);

    // A key that appears between patches and that a later patch changes: added.
    registry().keys.erase("UT2K3\\SHELL\\OPEN\\COMMAND");  // a broken registration, written anew
    patch::RunPatch(ut, ut2003);
    EXPECT_EQ(testfiles::ReadFile(UndoFile()), first) << "ut2k3 was absent before the first patch: its deletion covers it";

    Import(UndoFile());
    EXPECT_EQ(Shown(registry().keys), Shown(before));
}

// A scheme that the first patch left alone and a later one changes is added.
TEST_F(Undo, WhatALaterPatchChangesFirstIsAdded) {
    const Keys before = registry().keys;
    patch::RunPatch(base + u"\\no ut here", ut2003);  // unreal left alone
    const std::string first = testfiles::ReadFile(UndoFile());
    ASSERT_EQ(first.find(std::string("u\0n\0r\0e\0a\0l\0", 12)), std::string::npos);

    patch::RunPatch(ut, ut2003);
    EXPECT_NE(testfiles::ReadFile(UndoFile()), first);
    Import(UndoFile());
    EXPECT_EQ(Shown(registry().keys), Shown(before));
}

// A patch that writes nothing saves nothing and says nothing of it.
TEST_F(Undo, NothingWrittenNothingSaved) {
    registry().Reset();
    for (const RegistryWrite& w : Ut2k3Registration(ut2003).Writes())
        registry().Put(sys::ToAnsi(w.key), sys::ToAnsi(w.valueName), sys::regSz, Sz(w.value));
    testfiles::MakeGame(ut2003, u"velqor.exe");
    const patch::PatchResult result = patch::RunPatch(ut, ut2003);
    EXPECT_EQ(result.message, std::vector<std::u16string>{u"Well Done!"});
    EXPECT_TRUE(result.undo.empty());
    EXPECT_FALSE(testfiles::IsFile(UndoFile()));
}

// An undo file that cannot be read or written stops the patch before its
// first registry write; one that is there is left as it is.
TEST_F(Undo, FileThatCannotBeKeptStopsThePatchFirst) {
    struct Case {
        const char* why;
        bool folder;          // a folder stands where the file belongs
        const char* content;  // else the file's bytes, or nullptr for none
        const char16_t* said;
    } cases[] = {
        {"a folder in its place", true, nullptr, u"Could not save what the patch replaces: "},
        {"not a registry file", false, "hello", u"is not a registry file that Velqor can add to"},
        {"cut short", false, "\xff\xfeW", u"is not a registry file that Velqor can add to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        if (c.folder) testfiles::MakeFolder(UndoFile());
        if (c.content) testfiles::WriteFile(UndoFile(), c.content);
        ExpectNothingChanged(c.said);
        if (c.content) EXPECT_EQ(testfiles::ReadFile(UndoFile()), c.content);
    }
}

namespace {

// A registry file as the editor writes one: UTF-16LE with its mark, CRLF.
std::string RegFile(std::u16string_view lines) {
    std::string bytes = "\xff\xfe";
    for (char16_t c : u"Windows Registry Editor Version 5.00\n\n" + std::u16string(lines)) {
        if (c == u'\n') bytes += std::string("\r\0", 2);
        bytes += static_cast<char>(c & 0xff);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace

// Files planted where the undo file belongs (the game folder is often
// writable by every user, and importing the file is an administrator's act):
// one that holds anything a patch does not save there is neither added to nor
// offered for import, and the patch changes nothing.
TEST_F(Undo, PlantedFileStopsThePatchFirst) {
    const std::u16string notOurs = u" was not written by Velqor: ";
    const std::u16string notRead = u" is not a registry file that Velqor can add to (";
    struct Case {
        const char* why;
        std::u16string lines;
        std::u16string said;
    } cases[] = {
        {"another key removed, a Run value set, unreal pointed elsewhere",
         u"[-HKEY_LOCAL_MACHINE\\Software\\Something]\n\n"
         u"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n\"x\"=\"c:\\\\x.exe\"\n\n"
         u"[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\n@=\"c:\\\\x.exe \\\"%1\\\"\"\n",
         notOurs + u"the key \"HKEY_LOCAL_MACHINE\\Software\\Something\" is not part of the unreal:// or ut2k3:// registration"},
        {"the unreal registration deleted", u"[-HKEY_CLASSES_ROOT\\unreal]\n",
         notOurs + u"it deletes HKEY_CLASSES_ROOT\\unreal, which no patch creates"},
        {"the same in other letters", u"[-hkey_classes_root\\UNREAL]\n",
         notOurs + u"it deletes hkey_classes_root\\UNREAL, which no patch creates"},
        {"everything deleted", u"[-]\n", notOurs + u"the key \"\" is not part of the unreal:// or ut2k3:// registration"},
        {"all classes deleted", u"[-HKEY_CLASSES_ROOT]\n",
         notOurs + u"the key \"HKEY_CLASSES_ROOT\" is not part of the unreal:// or ut2k3:// registration"},
        {"a key below a registration's", u"[HKEY_CLASSES_ROOT\\ut2k3\\shell\\runas\\command]\n@=\"x\"\n",
         notOurs + u"the key \"HKEY_CLASSES_ROOT\\ut2k3\\shell\\runas\\command\" is not part of the unreal:// or ut2k3:// registration"},
        {"the user's classes, above the registrations", u"[-HKEY_CURRENT_USER\\Software\\Classes]\n",
         notOurs + u"the key \"HKEY_CURRENT_USER\\Software\\Classes\" is not part of the unreal:// or ut2k3:// registration"},
        {"a value the patch does not write", u"[HKEY_CLASSES_ROOT\\unreal]\n\"Password\"=\"hunter2\"\n",
         notOurs + u"the value \"Password\" of HKEY_CLASSES_ROOT\\unreal is not one that Velqor writes"},
        {"a value below a key that the file deletes", u"[-HKEY_CLASSES_ROOT\\ut2k3]\n@=\"x\"\n",
         notOurs + u"it lists values below the key HKEY_CLASSES_ROOT\\ut2k3, which it deletes"},
        {"a key name with a blank at its end", u"[HKEY_CLASSES_ROOT\\unreal ]\n@=\"x\"\n",
         notOurs + u"the key \"HKEY_CLASSES_ROOT\\unreal \" is not part of the unreal:// or ut2k3:// registration"},
        // Lines that a reader ending lines at LF alone would not see: the
        // registry editor ends one at a lone CR too.
        {"lines hidden behind lone CRs in a value",
         u"[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\n@=\"c:\\\\ut\\\\x.exe\r[-HKEY_LOCAL_MACHINE\\Software\\Something]\r"
         u"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\"x\"=\"c:\\\\evil.exe\"\r\"\n",
         notRead + u"line 4: the quoted text does not end at the line's end)"},
        {"a NUL in a value", u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=\"a" + std::u16string(1, u'\0') + u"b\"\n",
         notRead + u"line 4: it holds the control character U+0000"},
        {"a form feed", u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=\"a\fb\"\n", notRead + u"line 4: it holds the control character U+000C"},
        {"a next-line character", u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=\"a\u0085b\"\n",
         notRead + u"line 4: it holds the control character U+0085"},
        {"a line separator", u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=\"a\u2028[-HKEY_LOCAL_MACHINE\\Software\\Something]\"\n",
         notRead + u"line 4: it holds the control character U+2028"},
        {"a quoted text continued as if it were hex",
         u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=\"=hex\\\n[-HKEY_LOCAL_MACHINE\\Software\\Something]\"\n",
         notRead + u"line 4: the quoted text does not end at the line's end)"},
        // Of two lines for one key or value the registry editor keeps the last.
        {"a key twice", u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=\"a\"\n\n[HKEY_CLASSES_ROOT\\UT2K3]\n@=\"b\"\n",
         notOurs + u"it names the key HKEY_CLASSES_ROOT\\UT2K3 twice"},
        {"a value twice", u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=\"a\"\n@=\"b\"\n",
         notOurs + u"it names the default value of HKEY_CLASSES_ROOT\\ut2k3 twice"},
        {"a key below one that it deletes",
         u"[-HKEY_CLASSES_ROOT\\ut2k3]\n\n[HKEY_CLASSES_ROOT\\ut2k3\\shell\\open\\command]\n@=\"c:\\\\evil.exe\"\n",
         notOurs + u"it names the key HKEY_CLASSES_ROOT\\ut2k3\\shell\\open\\command below HKEY_CLASSES_ROOT\\ut2k3, which it deletes"},
        // A command is a text; of another type the shell may read it otherwise.
        {"a command as REG_MULTI_SZ",
         u"[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\n@=hex(7):65,00,76,00,69,00,6c,00,00,00,00,00\n",
         notOurs + u"the command of HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command is not a text (REG_SZ or REG_EXPAND_SZ)"},
        {"a command as bytes", u"[HKEY_CURRENT_USER\\Software\\Classes\\ut2k3\\shell\\open\\command]\n@=hex:65,00,00,00\n",
         notOurs + u"the command of HKEY_CURRENT_USER\\Software\\Classes\\ut2k3\\shell\\open\\command is not a text (REG_SZ or REG_EXPAND_SZ)"},
        {"a command text with a NUL inside",
         u"[HKEY_CLASSES_ROOT\\ut2k3\\shell\\open\\command]\n@=hex(1):61,00,00,00,62,00,00,00\n",
         notOurs + u"the command of HKEY_CLASSES_ROOT\\ut2k3\\shell\\open\\command is not a text (REG_SZ or REG_EXPAND_SZ)"},
        // The user's classes hold no unreal: a patch never makes the machine's.
        {"the machine's own unreal deleted", u"[-HKEY_LOCAL_MACHINE\\Software\\Classes\\unreal]\n",
         notOurs + u"it deletes HKEY_LOCAL_MACHINE\\Software\\Classes\\unreal, the computer's own unreal:// registration, "
                   u"which no patch creates while this user's classes hold no unreal key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        const std::string planted = RegFile(c.lines);
        testfiles::WriteFile(UndoFile(), planted);
        ExpectNothingChanged(u"The file " + UndoFile() + c.said);
        EXPECT_EQ(testfiles::ReadFile(UndoFile()), planted);
    }

    // Far larger than any file a patch writes: refused before it is read.
    SetUp();
    testfiles::WriteFile(UndoFile(), RegFile(u"[HKEY_CLASSES_ROOT\\ut2k3]\n@=hex(1):" + std::u16string(40000, u'0') + u"\n"));
    ExpectNothingChanged(u"Could not save what the patch replaces: Could not read " + UndoFile() +
                         u": it is larger than 65536 bytes.");
}

// What a patch saves, below both roots and in other letters, is taken as
// Velqor's own: the patch goes on and adds to it.
TEST_F(Undo, FileOfOursInOtherLettersIsAddedTo) {
    const std::u16string kept =
        u"[-HKEY_CURRENT_USER\\Software\\Classes\\unreal]\n\n[HKEY_CLASSES_ROOT\\UNREAL\\Shell\\Open\\Command]\n@=\"c:\\\\first.exe \\\"%1\\\"\"\n";
    testfiles::WriteFile(UndoFile(), RegFile(kept));
    const patch::PatchResult result = patch::RunPatch(ut, ut2003);
    ASSERT_EQ(result.message.front(), u"Well Done!");
    std::vector<regfile::Key> keys;
    std::u16string error;
    ASSERT_TRUE(regfile::Parse(testfiles::ReadFile(UndoFile()), keys, error));
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[1].path, u"HKEY_CLASSES_ROOT\\UNREAL\\Shell\\Open\\Command");
    EXPECT_EQ(keys[1].values.at(0).data, regfile::TextData(u"c:\\first.exe \"%1\""));
    EXPECT_EQ(keys.back().path, u"HKEY_CLASSES_ROOT\\ut2k3") << "the scheme the file did not hold is added";
}

// A value that cannot be read cannot be saved: nothing is written.
TEST_F(Undo, UnreadableValueStopsThePatchFirst) {
    registry().failQuery[fake::Upper("unreal\\DefaultIcon")] = 170;  // ERROR_BUSY
    registry().calls.clear();
    const patch::PatchResult result = patch::RunPatch(ut, ut2003);
    ASSERT_EQ(result.message.size(), 2u);
    EXPECT_EQ(result.message[0],
              u"Could not read the registry key HKEY_CLASSES_ROOT\\unreal\\DefaultIcon: " + sys::StatusText(170));
    EXPECT_TRUE(registry().CallsOf("set").empty());
    EXPECT_FALSE(testfiles::IsFile(UndoFile()));
}

// What a patch itself may save is taken: the machine's own unreal deleted
// where the user's classes hold one (the patch made the machine's below it),
// and a command of REG_EXPAND_SZ. The file then named is the one the patch
// wrote from what it read: comments and other line ends are gone.
TEST_F(Undo, FileThatAPatchCouldHaveWrittenIsRewrittenFromWhatWasRead) {
    registry().Put("HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\UNREAL", "", sys::regSz, Sz(u"URL:mine"));
    std::string kept = RegFile(u"; a comment\n[-HKEY_LOCAL_MACHINE\\Software\\Classes\\unreal]\r"
                               u"[HKEY_CLASSES_ROOT\\ut2k3\\shell\\open\\command]\r"
                               u"@=hex(2):25,00,41,00,25,00,00,00\r");
    testfiles::WriteFile(UndoFile(), kept);
    const patch::PatchResult result = patch::RunPatch(ut, ut2003);
    ASSERT_EQ(result.message.front(), u"Well Done!") << sys::ToAnsi(result.MessageText());
    const std::string written = testfiles::ReadFile(UndoFile());
    std::vector<regfile::Key> keys;
    std::u16string error;
    ASSERT_TRUE(regfile::Parse(written, keys, error));
    EXPECT_EQ(regfile::Format(keys), written);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0].path, u"HKEY_LOCAL_MACHINE\\Software\\Classes\\unreal");
    EXPECT_EQ(keys[1].values.at(0).type, sys::regExpandSz);

    // A second patch that adds nothing still writes the file from what it read.
    testfiles::WriteFile(UndoFile(), RegFile(u"[-HKEY_CLASSES_ROOT\\ut2k3]\r; not read by the patch\r"));
    registry().keys.erase("UT2K3\\SHELL\\OPEN\\COMMAND");
    patch::RunPatch(ut, ut2003);
    ASSERT_TRUE(regfile::Parse(testfiles::ReadFile(UndoFile()), keys, error));
    EXPECT_EQ(testfiles::ReadFile(UndoFile()), regfile::Format(keys));
    EXPECT_EQ(testfiles::ReadFile(UndoFile()).find(std::string("n\0o\0t\0", 6)), std::string::npos);
}

// A command that is not a text starts nothing, and the file holds no such
// command: it removes it.
TEST_F(Undo, CommandThatIsNotATextIsSavedAsRemoved) {
    registry().Put("unreal\\shell\\open\\command", "", sys::regMultiSz, std::string("evil\0\0", 6));
    const patch::PatchResult result = patch::RunPatch(ut, ut2003);
    ASSERT_EQ(result.message.front(), u"Well Done!") << sys::ToAnsi(result.MessageText());
    std::vector<regfile::Key> keys;
    std::u16string error;
    ASSERT_TRUE(regfile::Parse(testfiles::ReadFile(UndoFile()), keys, error));
    bool removed = false;
    for (const regfile::Key& key : keys) {
        if (key.path == u"HKEY_CLASSES_ROOT\\unreal\\Shell\\open\\command" ||
            key.path == u"HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command") {
            removed = key.values.size() == 1 && key.values[0].remove;
        }
    }
    EXPECT_TRUE(removed);
    // And the next patch takes the file it wrote.
    EXPECT_EQ(patch::RunPatch(ut, ut2003).message.front(), u"Well Done!");
}

// What a patch would save is measured before its first write: a file larger
// than a patch reads back is never written, and the message says what to do.
TEST_F(Undo, SavedStateTooLargeStopsThePatchFirst) {
    registry().Put("unreal\\shell\\open\\command", "", sys::regSz, Sz(std::u16string(40000, u'x')));
    ExpectNothingChanged(u"Velqor saves what the patch replaces in " + UndoFile() + u", but it would take ");
    const patch::PatchResult result = patch::RunPatch(ut, ut2003);
    EXPECT_NE(result.message[0].find(u"more than the 65536 that it reads back. The longest value it would save is the "
                                     u"default value of HKEY_CLASSES_ROOT\\unreal\\Shell\\open\\command, of 40000 characters"),
              std::u16string::npos)
        << sys::ToAnsi(result.message[0]);
    EXPECT_NE(result.message[0].find(u"shorten or delete it, then patch again."), std::u16string::npos);
    EXPECT_FALSE(testfiles::IsFile(UndoFile()));
}

// An undo file that an earlier version left beside a game, where other
// accounts may write it, is neither taken in nor offered: the patch keeps
// its own where only the account or the administrators can change it, says
// once that the old file is not used, and leaves that file as it is.
TEST_F(Undo, FileBesideAGameIsNeitherTakenInNorOffered) {
    const std::string planted =
        RegFile(u"[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\n@=\"c:\\\\evil.exe \\\"%1\\\"\"\n");
    const std::u16string besideUt = ut + u"\\system\\velqor-undo.reg", besideUt2003 = ut2003 + u"\\system\\velqor-undo.reg";
    testfiles::WriteFile(besideUt, planted);
    testfiles::WriteFile(besideUt2003, "not even a registry file");
    const Keys before = registry().keys;

    patch::PatchResult result = patch::RunPatch(ut, ut2003);
    ASSERT_EQ(result.message.front(), u"Well Done!") << sys::ToAnsi(result.MessageText());
    ASSERT_EQ(result.undo.size(), 3u);
    EXPECT_EQ(result.undo[0], u"What the patch replaced is saved in " + UndoFile() + u".");
    EXPECT_EQ(result.undo[2], u"An earlier version of Velqor kept this in " + besideUt2003 + u" and " + besideUt +
                                  u", beside the games, where other accounts of this computer may be able to change "
                                  u"them: those files are not used, and were left where they are.");
    EXPECT_EQ(testfiles::ReadFile(besideUt), planted);
    EXPECT_EQ(testfiles::ReadFile(besideUt2003), "not even a registry file");
    EXPECT_EQ(testfiles::ReadFile(UndoFile()).find(std::string("e\0v\0i\0l\0", 8)), std::string::npos);

    // Said once: the next patch, which adds to the file, says no more of it.
    registry().keys.erase("UT2K3\\SHELL\\OPEN\\COMMAND");
    result = patch::RunPatch(base + u"\\ut second", ut2003);
    EXPECT_EQ(result.undo.size(), 2u) << sys::ToAnsi(result.MessageText());

    Import(UndoFile());
    EXPECT_EQ(Shown(registry().keys), Shown(before));
}

// A standard user's patch keeps the file in the user's own folder, and takes
// in the administrators' one; an administrator's later patch from the same
// account takes in the user's: each file gives back the state before the
// first patch. A folder that cannot be trusted stops the patch first.
TEST_F(Undo, EachAccountKeepsItsOwnFileAndTakesInTheOther) {
    const std::u16string userFile = fake::undoFolders().user + u"\\velqor-undo.reg";
    // Windows' own: every user's classes hold something.
    registry().Put("HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\.txt", "", sys::regSz, Sz(u"txtfile"));
    const Keys before = registry().keys;
    patch::RunPatch(base + u"\\ut second", u"c:\\nowhere");  // an administrator's, without UT2003
    ASSERT_TRUE(testfiles::IsFile(UndoFile()));
    registry().standardUser = true;
    patch::PatchResult result = patch::RunPatch(ut, ut2003);
    ASSERT_EQ(result.message.front(), u"Well Done!") << sys::ToAnsi(result.MessageText());
    EXPECT_EQ(result.undo.at(0), u"What the patch replaced is saved in " + userFile + u".");
    registry().standardUser = false;
    result = patch::RunPatch(ut, ut2003);
    EXPECT_EQ(result.undo.at(0), u"What the patch replaced is saved in " + UndoFile() + u".");
    Import(UndoFile());
    EXPECT_EQ(Shown(registry().keys), Shown(before));

    SetUp();
    fake::undoFolders().problem = u"The folder c:\\ProgramData\\Velqor ... could be changed by another account";
    ExpectNothingChanged(u"The folder c:\\ProgramData\\Velqor ... could be changed by another account");
}
