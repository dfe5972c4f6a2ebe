// Process start and the command-line text as Windows has them: StartProcess
// resolves a command as CreateProcess does, and the started program reads its
// arguments with CommandLineText. The probe program logs both; it is copied
// into a folder whose path holds a blank, as a game folder often does.
//
// Source: the CreateProcessA reference page (lpCommandLine: an unquoted path
// with blanks is tried blank by blank; a name without an extension gets .exe).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "contract.h"
#include "platform.h"
#include "support/test_files.h"

namespace {

struct Row {
    const char* name;
    std::u16string command;  // "<game>" stands for the probe's folder, "<root>" for the folder above it
    const char16_t* planted;  // a program of that name waits in <root>, at the first blank
    std::string expected;    // the probe's log, or "error N: message"
    const char* wine = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row rows[] = {
    {"QuotedPathWithBlanks", u"\"<game>\\probe.exe\" \"ut2k3://127.0.0.1:7777/\"", nullptr,
     "program=<game>\\probe.exe\narguments=\"ut2k3://127.0.0.1:7777/\"\n"},
    // A registration written without quotes: the handler still gets its link.
    {"UnquotedPathWithBlanks", u"<game>\\probe.exe \"ut2k3://127.0.0.1:7777/\"", nullptr,
     "program=<game>\\probe.exe\narguments=\"ut2k3://127.0.0.1:7777/\"\n"},
    {"UnquotedPathInOtherLetterCase", u"<GAME>\\PROBE.EXE \"ut2k3://x/\"", nullptr,
     "program=<game>\\probe.exe\narguments=\"ut2k3://x/\"\n"},
    {"UnquotedPathWithoutExtension", u"<game>\\probe \"ut2k3://x/\"", nullptr,
     "program=<game>\\probe.exe\narguments=\"ut2k3://x/\"\n"},
    {"BlanksBeforeTheArgumentsAreNotPartOfThem", u"\"<game>\\probe.exe\"   \"x\"", nullptr,
     "program=<game>\\probe.exe\narguments=\"x\"\n"},
    {"BlanksInsideAndAtTheEndStay", u"<game>\\probe.exe  a  b  ", nullptr,
     "program=<game>\\probe.exe\narguments=a  b  \n"},
    {"OnlyABlankGivesNoArguments", u"\"<game>\\probe.exe\" ", nullptr, "program=<game>\\probe.exe\narguments=\n"},
    {"NoArguments", u"\"<game>\\probe.exe\"", nullptr, "program=<game>\\probe.exe\narguments=\n"},
    {"EmptyQuotedArgument", u"\"<game>\\probe.exe\" \"\"", nullptr, "program=<game>\\probe.exe\narguments=\"\"\n"},
    // Windows tries "<root>\My" first: a program planted there runs instead,
    // which is why the program's own commands quote their paths.
    {"UnquotedPathRunsAProgramAtTheFirstBlank", u"<game>\\probe.exe \"x\"", u"My.exe",
     "program=<root>\\My.exe\narguments=Games\\System\\probe.exe \"x\"\n"},
    // A name without an extension gets .exe, so a file "My" is never a program.
    {"AFileWithoutExtensionIsNotTried", u"<game>\\probe.exe \"x\"", u"My",
     "program=<game>\\probe.exe\narguments=\"x\"\n",
     "Wine 8 runs a file named My (CreateProcessA reference page, lpApplicationName: tried as c:\\program.exe, "
     "c:\\program files\\sub.exe, ...)"},
    {"QuotedPathIsNeverSearched", u"\"<game>\\probe.exe\" \"x\"", u"My.exe",
     "program=<game>\\probe.exe\narguments=\"x\"\n"},
    {"MissingProgramWithBlanks", u"<root>\\No Where\\UT2003.exe 127.0.0.1", nullptr,
     "error 53: File not found: <root>\\No Where\\UT2003.exe"},
    {"MissingQuotedProgram", u"\"<root>\\No Where\\UT2003.exe\" 127.0.0.1", nullptr,
     "error 53: File not found: <root>\\No Where\\UT2003.exe"},
    {"AFolderIsNoProgram", u"<root> x", nullptr, "error 53: File not found: <root>"},
};

std::u16string Replace(std::u16string text, const std::u16string& from, const std::u16string& to) {
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    return text;
}

class Process : public testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        root = testfiles::FreshFolder();
        game = root + u"\\My Games\\System";
        testfiles::MakeFolder(game);
        contract::CopyTo(contract::ProbeBuilt(), game + u"\\probe.exe");
        log = root + u"\\probe.log";
        contract::SetEnvironment("VELQOR_PROBE_LOG", log);
    }
    void TearDown() override {
        contract::Remove(root + u"\\My.exe");
        contract::Remove(root + u"\\My");
    }

    std::u16string Fill(const std::u16string& text) const {
        return Replace(Replace(Replace(text, u"<GAME>", Upper(game)), u"<game>", game), u"<root>", root);
    }

    // The probe's log once it is there, after the start returned.
    std::string Start(const std::u16string& command) {
        contract::Remove(log);
        try {
            sys::StartProcess(command, 2);
        } catch (const sys::Error& error) {
            return "error " + std::to_string(error.Number()) + ": " + sys::ToAnsi(error.Message());
        }
        // Up to a minute: an emulated program on a busy machine starts slowly.
        for (int i = 0; i < 2400 && !testfiles::IsFile(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return testfiles::ReadFile(log);
    }

    std::u16string root, game, log;
};

// Paths compare without regard to letter case: the probe's own path comes
// from the system, which may spell the temporary folder otherwise.
std::string Folded(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    return text;
}

TEST_P(Process, StartsAsCreateProcessDoes) {
    const Row& row = GetParam();
    if (row.wine && contract::UnderWine()) GTEST_SKIP() << "Wine differs: " << row.wine;
    if (row.planted) contract::CopyTo(contract::ProbeBuilt(), root + u"\\" + row.planted);
    EXPECT_EQ(Folded(Start(Fill(row.command))), Folded(sys::ToAnsi(Fill(sys::FromAnsi(row.expected)))));
}

INSTANTIATE_TEST_SUITE_P(Contract, Process, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
