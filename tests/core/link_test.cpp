#include <gtest/gtest.h>

#include "startup/Module1.h"

// The link table: what a clicked link becomes, with the program in c:\ut2003\system.
TEST(LinkHandOff, AddressAndCommand) {
    struct Case {
        std::u16string commandLine, address, command;
    } cases[] = {
        {u"\"ut2k3://127.0.0.1:7777/\"", u"127.0.0.1:7777", u"c:\\ut2003\\system\\UT2003.exe 127.0.0.1:7777"},
        {u"ut2k3://127.0.0.1:7777/", u"127.0.0.1:7777", u"c:\\ut2003\\system\\UT2003.exe 127.0.0.1:7777"},
        {u"\"ut2k3://127.0.0.1:7777/a/b\"", u"127.0.0.1:7777ab", u"c:\\ut2003\\system\\UT2003.exe 127.0.0.1:7777ab"},
        {u"\"UT2K3://127.0.0.1:7777/\"", u"UT2K3:127.0.0.1:7777", u"c:\\ut2003\\system\\UT2003.exe UT2K3:127.0.0.1:7777"},
        {u"\"\"", u"", u"c:\\ut2003\\system\\UT2003.exe "},
        {u"\"ut2k3://\"", u"", u"c:\\ut2003\\system\\UT2003.exe "},
        {u" ", u" ", u"c:\\ut2003\\system\\UT2003.exe  "},
        {u"-x", u"-x", u"c:\\ut2003\\system\\UT2003.exe -x"},
        // The scheme goes first, while it is whole; a quote in front of it does not hide it.
        {u"\"\"ut2k3://host\"", u"host", u"c:\\ut2003\\system\\UT2003.exe host"},
        {u"ut2k3:/\"/host", u"ut2k3:host", u"c:\\ut2003\\system\\UT2003.exe ut2k3:host"},
    };
    for (const Case& c : cases) {
        std::u16string address = Module1::linkAddress(c.commandLine);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(Module1::gameCommand(u"c:\\ut2003\\system", address), c.command);
    }
}

// A link may not smuggle switches or extra arguments to the game.
TEST(LinkHandOff, ValidAddresses) {
    struct Case {
        std::u16string address;
        bool valid;
    } cases[] = {
        {u"127.0.0.1:7777", true},
        {u"", true},
        {u"UT2K3:127.0.0.1:7777", true},
        {u"server.example:7777?game=x", true},
        {u"-x", false},
        {u"--help", false},
        {u" ", false},
        {u"127.0.0.1 -log", false},
        {u"127.0.0.1\t-log", false},
        {u"127.0.0.1\n-log", false},
        {u"127.0.0.1\r", false},
        {std::u16string(u"a\0b", 3), false},
        {u"a\u007Fb", false},
        {u"a\u0085b", false},
        {u"x-y", true},
        {u"caf\u00e9", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Module1::IsValidAddress(c.address), c.valid) << testing::PrintToString(c.address);
}

// A program folder with a blank or a tab is quoted in the game's command, or
// Windows would start c:\my.exe for c:\my games\...; others stay as they are.
TEST(LinkHandOff, GameCommandQuotesAFolderWithBlanks) {
    struct Case {
        std::u16string folder, address, command;
    } cases[] = {
        {u"c:\\ut2003\\system", u"1.2.3.4:7777", u"c:\\ut2003\\system\\UT2003.exe 1.2.3.4:7777"},
        {u"c:\\my games\\ut2003\\system", u"1.2.3.4:7777", u"\"c:\\my games\\ut2003\\system\\UT2003.exe\" 1.2.3.4:7777"},
        {u"c:\\my\tgames\\system", u"", u"\"c:\\my\tgames\\system\\UT2003.exe\" "},
        {u"\\\\server\\share with blank", u"x", u"\"\\\\server\\share with blank\\UT2003.exe\" x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Module1::gameCommand(c.folder, c.address), c.command);
}
