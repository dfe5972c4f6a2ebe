// The patch under faults, each in a process of its own on a throwaway system
// root: killed at every point where it touches the disk, two at once, and
// against a store, a disk and a system folder that cannot take its writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdlib>

#include "fault_support.h"

using namespace faults;

namespace {

const std::string patcher = FAULT_PATCH;
const std::string registryTool = FAULT_REG;

struct Write {
    std::string key, name, text;
};

// The twelve writes of a patch, in order, for the given folders.
std::vector<Write> PatchWrites(const std::string& ut, const std::string& ut2003) {
    return {
        {"unreal", "", "URL:Unreal Tournament Protocol"},
        {"unreal", "URL Protocol", ""},
        {"unreal\\shell", "", "open"},
        {"unreal\\DefaultIcon", "", ut + "\\help\\Unreal.ico"},
        {"unreal\\Shell\\open", "", "&Play this UT level"},
        {"unreal\\Shell\\open\\command", "", ut + "\\System\\unrealtournament.exe \"%1\""},
        {"ut2k3", "", "URL:Unreal Tournament 2003 Protocol"},
        {"ut2k3", "URL Protocol", ""},
        {"ut2k3\\DefaultIcon", "", ut2003 + "\\help\\Unreal.ico"},
        {"ut2k3\\Shell", "", "Open"},
        {"ut2k3\\Shell\\open", "", "&Play this UT2003 level"},
        {"ut2k3\\Shell\\open\\command", "", ut2003 + "\\system\\velqor.exe \"%1\""},
    };
}

// What UT2003's installer left: the unreal scheme pointing at UT2003.
const Write oldName{"unreal", "", "URL:UT2003 Protocol"};
const Write oldCommand{"unreal\\shell\\open\\command", "", "c:\\ut2003\\System\\UT2003.exe \"%1\""};

// Two installs of each game (c:\ut, c:\ut2003, c:\ut_b, c:\ut2003_b) and
// the old unreal registration, made once and copied for each case.
class Installs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        original = new Folder;
        const std::string c = original->Path() + "/drive_c";
        for (const char* ut : {"ut", "ut_b"}) {
            MakeFolders(c + "/" + ut + "/system");
            WriteFile(c + "/" + ut + "/system/UnrealTournament.exe", "ut");
        }
        for (const char* ut2003 : {"ut2003", "ut2003_b"}) {
            MakeFolders(c + "/" + ut2003 + "/system");
            WriteFile(c + "/" + ut2003 + "/system/UT2003.exe", "ut2003");
        }
        for (const Write& write : {oldName, oldCommand}) {
            Outcome set = faults::Run({patcher, "set", write.key, write.name, write.text}, original->Path());
            ASSERT_EQ(set.exitCode, 0) << set.err;
        }
    }
    static void TearDownTestSuite() { delete original; }

    // A fresh copy of the installs.
    std::string FreshRoot(const std::string& name) {
        const std::string root = scratch.Path() + "/" + name;
        CopyTree(original->Path(), root);
        return root;
    }

    static Outcome Patch(const std::string& root, const std::string& ut = "c:\\ut",
                         const std::string& ut2003 = "c:\\ut2003", const std::vector<std::string>& env = {}) {
        return faults::Run({patcher, "patch", ut, ut2003}, root, env);
    }

    static Folder* original;
    Folder scratch;
};

Folder* Installs::original = nullptr;

long IoCalls(const Outcome& outcome) {
    const std::size_t at = outcome.err.rfind("io-calls ");
    return at == std::string::npos ? -1 : std::atol(outcome.err.c_str() + at + 9);
}

// The store as a killed process left it, read from a copy so that the look
// changes nothing.
std::string Snapshot(const std::string& root, const std::string& into) {
    MakeFolders(into);
    for (const char* file : {"/registry.db", "/registry.db-wal"}) {
        if (Exists(root + file)) WriteFile(into + file, ReadFile(root + file));
    }
    return into + "/registry.db";
}

void ExpectSound(StoreFile& store) {
    EXPECT_EQ(store.Integrity(), "ok");
    EXPECT_EQ(store.BrokenLinks(), 0);
}

// Whether a file holds what another holds, byte for byte.
testing::AssertionResult IsCopyOf(const std::string& copy, const std::string& original) {
    const std::string have = ReadFile(copy), want = ReadFile(original);
    if (have == want) return testing::AssertionSuccess();
    return testing::AssertionFailure() << copy << " holds " << have.size() << " bytes, not the " << want.size()
                                       << " bytes of " << original;
}

// Leftovers of a copy that did not finish, beside the handler.
std::vector<std::string> CopyLeftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : Names(folder))
        if (name.find("velqor-copy") != std::string::npos) found.push_back(name);
    return found;
}

}  // namespace

// Killed before each file-changing call in turn: every write that had
// finished is in the store, in order, and none is half there; then a second
// patch runs to "Well Done!" and leaves a complete, working registration, a
// whole handler copy and nothing of the killed copy.
TEST_F(Installs, KilledAnywhereThenASecondPatchCompletes) {
    const std::vector<Write> writes = PatchWrites("c:\\ut", "c:\\ut2003");
    const Outcome whole = Patch(FreshRoot("whole"));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_EQ(whole.out, "Well Done!\n");
    const long calls = IoCalls(whole);
    ASSERT_GT(calls, 12) << whole.err;

    bool killedInTheCopy = false;
    // Every point among the registry writes and the start of the copy; then
    // the copy's like writes more sparsely; every point of its end.
    for (long at = 1; at <= calls; at += at < 120 || at >= calls - 8 ? 1 : 16) {
        SCOPED_TRACE("killed before file-changing call " + std::to_string(at) + " of " + std::to_string(calls));
        const std::string root = FreshRoot("k" + std::to_string(at));
        const Outcome killed = Patch(root, "c:\\ut", "c:\\ut2003", {"VELQOR_KILL_AT=" + std::to_string(at)});
        ASSERT_EQ(killed.signal, SIGKILL) << killed.out << killed.err;

        {
            StoreFile store(Snapshot(root, root + "-snapshot"));
            ExpectSound(store);
            std::size_t done = 0;
            while (done < writes.size() && store.Text(writes[done].key, writes[done].name) == writes[done].text) ++done;
            for (std::size_t i = done; i < writes.size(); ++i) {
                const std::optional<std::string> text = store.Text(writes[i].key, writes[i].name);
                const bool old = (i == 0 && text == oldName.text) || (i == 5 && text == oldCommand.text);
                EXPECT_TRUE(!text || old) << "write " << i + 1 << " present after write " << done + 1 << " is not";
            }
        }

        killedInTheCopy = killedInTheCopy || !CopyLeftovers(root + "/drive_c/ut2003/system").empty();

        const Outcome second = Patch(root);
        EXPECT_EQ(second.out, "Well Done!\n") << second.err;
        StoreFile store(root + "/registry.db");
        ExpectSound(store);
        // A ut2k3 registration left half-written is written anew.
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(store.Text(writes[i].key, writes[i].name), writes[i].text) << "write " << i + 1;
        }
        const std::string system = root + "/drive_c/ut2003/system";
        EXPECT_TRUE(IsCopyOf(system + "/velqor.exe", patcher));
        EXPECT_EQ(CopyLeftovers(system), std::vector<std::string>{});
        // Each case holds copies of the program: not all at once in memory.
        RemoveTree(root);
        RemoveTree(root + "-snapshot");
    }
    // Some kill came in the middle of the copy, so leftovers were met.
    EXPECT_TRUE(killedInTheCopy);
}

// Two patches started together, with their own folders or the same ones:
// both finish with "Well Done!" (the later one, with folders of their own,
// may name the other's command that it replaced), every value is one of the
// two patches' (none is lost or mixed), and each handler copy is whole.
TEST_F(Installs, TwoPatchesAtOnceLoseNoWrite) {
    for (int round = 0; round < 6; ++round) {
        const bool same = round % 2 == 1;
        SCOPED_TRACE(std::string(same ? "the same folders" : "folders of their own") + ", round " +
                     std::to_string(round));
        const std::string root = FreshRoot("r" + std::to_string(round));
        const std::string utB = same ? "c:\\ut" : "c:\\ut_b", ut2003B = same ? "c:\\ut2003" : "c:\\ut2003_b";
        Child a({patcher, "patch", "c:\\ut", "c:\\ut2003"}, root);
        Child b({patcher, "patch", utB, ut2003B}, root);
        const Outcome first = a.Wait(), second = b.Wait();
        auto replacedBy = [](const std::string& ut2003) {
            return "Well Done!\nThe ut2k3:// command that was there was replaced: " + ut2003 +
                   "\\system\\velqor.exe \"%1\"\n";
        };
        EXPECT_TRUE(first.out == "Well Done!\n" || (!same && first.out == replacedBy(ut2003B))) << first.out << first.err;
        EXPECT_TRUE(second.out == "Well Done!\n" || (!same && second.out == replacedBy("c:\\ut2003")))
            << second.out << second.err;

        StoreFile store(root + "/registry.db");
        ExpectSound(store);
        const std::vector<Write> writesA = PatchWrites("c:\\ut", "c:\\ut2003"), writesB = PatchWrites(utB, ut2003B);
        for (std::size_t i = 0; i < writesA.size(); ++i) {
            const std::optional<std::string> text = store.Text(writesA[i].key, writesA[i].name);
            EXPECT_TRUE(text == writesA[i].text || text == writesB[i].text)
                << writesA[i].key << " [" << writesA[i].name << "] is " << text.value_or("missing");
        }
        for (const char* folder : {"ut2003", "ut2003_b"}) {
            if (!same || folder == std::string("ut2003")) {
                const std::string system = root + "/drive_c/" + folder + "/system";
                EXPECT_TRUE(IsCopyOf(system + "/velqor.exe", patcher)) << folder;
                EXPECT_EQ(CopyLeftovers(system), std::vector<std::string>{}) << folder;
            }
        }
    }
}

// Both schemes as `velqor-reg export` writes them, for byte-for-byte comparison.
std::string Exported(const std::string& root) {
    std::string both;
    for (const char* key : {"unreal", "ut2k3"}) {
        const std::string file = root + "/export-" + key + ".reg";
        const Outcome exported = Run({registryTool, "export", key, file}, root);
        both += std::string(key) + ": " + (exported.exitCode == 0 ? ReadFile(file) : "(none: " + exported.err + ")") + "\n";
        if (exported.exitCode == 0) RemoveTree(file);
    }
    return both;
}

// Three patches started together, with the same or other folders: one runs
// at a time, so the undo file holds the state from before all three, and
// importing it gives back exactly that.
TEST_F(Installs, ThreePatchesAtOnceSaveTheStateBeforeThem) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string root = FreshRoot("three" + std::to_string(round));
        const std::string before = Exported(root);
        Child a({patcher, "patch", "c:\\ut", "c:\\ut2003"}, root);
        Child b({patcher, "patch", "c:\\ut_b", "c:\\ut2003"}, root);
        Child c({patcher, "patch", "c:\\ut", "c:\\ut2003"}, root);
        for (Child* child : {&a, &b, &c}) {
            const Outcome done = child->Wait();
            EXPECT_EQ(done.out.rfind("Well Done!\n", 0), 0u) << done.out << done.err;
        }
        const Outcome imported = faults::Run({registryTool, "import", root + "/drive_c/ProgramData/Velqor/velqor-undo.reg"}, root);
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        EXPECT_EQ(Exported(root), before);
        RemoveTree(root);
    }
}

// While another patch holds the lock, a patch waits; one that waits in vain
// says so and changes nothing. The lock is a file in the undo file's folder;
// a lock of the system root's folder, which any account may take, stops no
// patch.
TEST_F(Installs, PatchWaitsForAnotherThenGivesUp) {
    const std::string root = FreshRoot("held");
    const int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_SH), 0);
    const Outcome first = Patch(root);
    EXPECT_EQ(first.out, "Well Done!\n") << first.err;
    close(folder);

    const std::string lockFile = root + "/drive_c/ProgramData/Velqor/velqor-patch.lock";
    const int held = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0) << lockFile;
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::string undo = root + "/drive_c/ProgramData/Velqor/velqor-undo.reg";
    const std::string saved = ReadFile(undo);
    const std::string before = Exported(root);
    const Outcome refused = Patch(root, "c:\\ut_b", "c:\\ut2003_b");
    EXPECT_EQ(refused.out,
              "Another patch is running: Velqor waited 15 seconds for it to end. Patch again once it has ended.\n"
              "Nothing was changed.\n");
    EXPECT_EQ(Exported(root), before);
    EXPECT_EQ(ReadFile(undo), saved);

    // Let go while a patch waits: it goes on to the end.
    Child waiting({patcher, "patch", "c:\\ut_b", "c:\\ut2003_b"}, root);
    close(held);
    const Outcome done = waiting.Wait();
    EXPECT_EQ(done.out.rfind("Well Done!\n", 0), 0u) << done.out << done.err;
}

// Something else under the lock's name: the patch says so, and changes nothing.
TEST_F(Installs, SomethingElseUnderTheLocksNameIsNamed) {
    const struct {
        const char* what;
        const char* said;
    } cases[] = {{"a folder", "is a folder"}, {"a link", "is a symbolic link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = FreshRoot(std::string("name-") + c.what[2]);
        const std::string folder = root + "/drive_c/ProgramData/Velqor";
        MakeFolders(folder);
        if (std::string(c.what) == "a folder") MakeFolders(folder + "/velqor-patch.lock");
        else ASSERT_EQ(symlink((root + "/elsewhere").c_str(), (folder + "/velqor-patch.lock").c_str()), 0);
        const std::string before = Exported(root);
        const Outcome refused = Patch(root);
        EXPECT_EQ(refused.out, "The patch lock c:\\ProgramData\\Velqor\\velqor-patch.lock " + std::string(c.said) +
                                   ": something that is not Velqor's lock has its name. Look at it, remove it, then "
                                   "patch again.\nNothing was changed.\n");
        EXPECT_EQ(Exported(root), before);
        EXPECT_FALSE(Exists(root + "/elsewhere"));
    }
}

// A store that another process holds locked: the patch cannot tell what is
// registered, so it says which key it could not read and writes nothing.
TEST_F(Installs, LockedStoreStopsThePatchBeforeAnyWrite) {
    const std::string root = FreshRoot("locked");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((root + "/registry.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Outcome outcome = Patch(root);
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("Could not read the registry key HKEY_CLASSES_ROOT\\", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("\nNothing was changed.\n"), std::string::npos) << outcome.out;
    StoreFile store(root + "/registry.db");
    ExpectSound(store);
    EXPECT_EQ(store.Text(oldName.key, oldName.name), oldName.text);
    EXPECT_EQ(store.Text(oldCommand.key, oldCommand.name), oldCommand.text);
    EXPECT_FALSE(store.HasKey("ut2k3"));
    EXPECT_FALSE(Exists(root + "/drive_c/ut2003/system/velqor.exe"));
}

namespace {

// Whether this process may make mounts of its own (root, and a kernel that
// lets it have a mount namespace); the reason when not.
std::string CannotMount() {
    if (geteuid() != 0) return "needs root for mounts (read-only and full file systems)";
    const Outcome probe = faults::Run({"unshare", "-m", "true"}, "/nonexistent");
    return probe.exitCode == 0 ? "" : "unshare -m does not work here: " + probe.err;
}

}  // namespace

// The patch against a store, a disk and a system folder that take no write,
// each made with mounts in a mount namespace of its own: a clear message, never
// "Well Done!", and nothing half-written.
TEST_F(Installs, StoreDiskAndFolderThatTakeNoWrite) {
    const std::string reason = CannotMount();
    if (!reason.empty()) GTEST_SKIP() << reason;

    // Each script runs in a new mount namespace with $R the system root, $O a
    // folder for what must be looked at before the namespace goes, $P the
    // patch program and $T the installs to copy; it ends with the patch.
    const std::string patch = R"("$P" patch 'c:\ut' 'c:\ut2003'; s=$?; )";
    const std::string keep = R"(cp "$R"/registry.db* "$O"/; ls -A "$R/drive_c/ut2003/system" > "$O/listing"; exit $s)";
    struct Case {
        const char* what;
        std::string script;
        const char* message;  // a part of the one message shown
        bool ownRoot;         // the script fills an empty root from $T itself
        // The twelve writes made before the failure. A system folder that
        // takes no write refuses the undo file before any of them.
        bool writesMade;
    } const cases[] = {
        {"a read-only store",
         R"(mount --bind "$R" "$R" && mount -o remount,bind,ro "$R" &&
            mount --bind "$R/drive_c" "$R/drive_c" && mount -o remount,bind,rw "$R/drive_c" || exit 90; )" + patch + keep,
         "Access is denied.", false, false},
        {"a full disk under the store",
         R"(mount -t tmpfs -o size=1m velqor-full "$R" && cp -a "$T"/. "$R" || exit 90
            head -c 2M /dev/zero > "$R/filler" 2>/dev/null; )" + patch + keep,
         "There is not enough space on the disk.", true, false},
        {"a full disk under the undo file's folder",
         R"(U="$R/drive_c/ProgramData"; mkdir -p "$U" && mount -t tmpfs -o size=64k velqor-full "$U" || exit 90
            head -c 1M /dev/zero > "$U/filler" 2>/dev/null; )" + patch + keep,
         "Could not save what the patch replaces: Disk full: c:\\ProgramData\\Velqor\\velqor-undo.reg", false, false},
        // The undo file is saved elsewhere: the writes are made, and the
        // message names the copy that failed and what was written.
        {"a full disk under the system folder",
         R"(S="$R/drive_c/ut2003/system"; mount -t tmpfs -o size=64k velqor-full "$S" || exit 90
            echo ut2003 > "$S/UT2003.exe"; head -c 1M /dev/zero > "$S/filler" 2>/dev/null; )" + patch + keep,
         "\nBefore that, unreal:// and ut2k3:// were written.", false, true},
        // Found before the first write, as a folder under Program Files that
        // a standard Windows user may not write.
        {"a read-only system folder",
         R"(S="$R/drive_c/ut2003/system"; mount --bind "$S" "$S" && mount -o remount,bind,ro "$S" || exit 90; )" +
             patch + keep,
         "Velqor cannot copy itself into the folder c:\\ut2003\\system: Access is denied.\nTo set it up there, run "
         "Velqor as administrator (right-click velqor.exe, then \"Run as administrator\"): that also registers the "
         "links for every user of this computer.",
         false, false},
        // From this account an administrator's patch changes the user's own
        // registration, not the computer's.
        {"a read-only system folder, the user's classes holding ut2k3",
         R"("$P" set-user 'ut2k3\shell\open\command' '' 'c:\mine\handler.exe "%1"' || exit 90
            S="$R/drive_c/ut2003/system"; mount --bind "$S" "$S" && mount -o remount,bind,ro "$S" || exit 90; )" +
             patch + keep,
         "Access is denied.\nTo set it up there, run Velqor as administrator (right-click velqor.exe, then \"Run as "
         "administrator\"). This Windows user's own classes hold ut2k3:// already, which an administrator's patch "
         "from this account changes for this user only: to register it for every user of this computer, first "
         "remove it with reg delete \"HKCU\\Software\\Classes\\ut2k3\" /f.",
         false, false},
    };
    const std::vector<Write> writes = PatchWrites("c:\\ut", "c:\\ut2003");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("m") + std::to_string(&c - cases);
        const std::string root = c.ownRoot ? scratch.Path() + "/" + name : FreshRoot(name);
        const std::string look = scratch.Path() + "/" + name + "-look";
        MakeFolders(root);
        MakeFolders(look);
        const Outcome outcome =
            faults::Run({"unshare", "-m", "sh", "-c", c.script, "sh"}, root,
                        {"R=" + root, "O=" + look, "P=" + patcher, "T=" + original->Path()});
        ASSERT_NE(outcome.exitCode, 90) << "the mounts failed: " << outcome.err;
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_NE(outcome.out.find(c.message), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("Well Done!"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.err.find("messages 1\n"), std::string::npos) << outcome.err;

        // Nothing half-written: a sound store with all or none of the writes,
        // and no handler copy, whole or in part.
        StoreFile store(look + "/registry.db");
        ExpectSound(store);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const std::optional<std::string> text = store.Text(writes[i].key, writes[i].name);
            if (c.writesMade) {
                EXPECT_EQ(text, writes[i].text) << "write " << i + 1;
            } else {
                EXPECT_NE(text, writes[i].text) << "write " << i + 1;
            }
        }
        if (!c.writesMade) {
            EXPECT_EQ(store.Text(oldName.key, oldName.name), oldName.text);
            EXPECT_EQ(store.Text(oldCommand.key, oldCommand.name), oldCommand.text);
        }
        const std::string listing = ReadFile(look + "/listing");
        EXPECT_EQ(listing.find("velqor"), std::string::npos) << listing;
    }
}
