/*
 * Feeds pairs of registry values to statusCaptions and compares both returned lines with the
 * expected text, over full commands, quoted paths, bare names, empty strings and integers.
 */
#include <gtest/gtest.h>

#include "patch/statusCaptions.h"

// What the two status lines show for what may stand in the registry.
TEST(StatusCaptions, Lines) {
    struct Case {
        RegValue unreal, ut2k3;
        std::u16string statunreal, statut2k3;
    } cases[] = {
        {u"", u"", u"unreal:// = ", u"ut2k3:// = NOTHING"},
        {u"c:\\unrealtournament\\System\\unrealtournament.exe \"%1\"", u"c:\\ut2003\\system\\velqor.exe \"%1\"",
         u"unreal:// = unrealtournament.exe", u"ut2k3:// = ut2003.exe"},
        {u"\"C:\\Games\\UT\\System\\UnrealTournament.exe\" \"%1\"", u"\"C:\\x\\velqor.exe\" \"%1\"",
         u"unreal:// = UnrealTournament.exe\"", u"ut2k3:// = ut2003.exe\""},
        {u"c:\\ut\\ut.exe -path c:\\maps \"%1\"", u"c:\\a\\velqor.exe %1", u"unreal:// = maps",
         u"ut2k3:// = ut2003.exe %1"},
        {u"unreal.exe \"%1\"", u"velqor.exe", u"unreal:// = unreal.exe", u"ut2k3:// = ut2003.exe"},
        {u"c:\\games\\", u"c:\\games\\", u"unreal:// = ", u"ut2k3:// = NOTHING"},
        {u"x", u" \"%1\"", u"unreal:// = x", u"ut2k3:// = NOTHING"},
        {u"x", u"c:\\a\\Velqor.EXE \"%1\"", u"unreal:// = x", u"ut2k3:// = Velqor.EXE"},
        {std::int32_t(42), std::int32_t(-1), u"unreal:// = 42", u"ut2k3:// = -1"},
        {u"c:\\a\\UnrealTournament.exe", u"c:\\a\\b.exe \"%1\" \"%1\"", u"unreal:// = UnrealTournament.exe",
         u"ut2k3:// = b.exe"},
        // Removals do not join what they leave behind into a new suffix.
        {u"a \" \"%1\"%1\"", u"", u"unreal:// = a \"%1\"", u"ut2k3:// = NOTHING"},
    };
    for (const Case& c : cases) {
        StatusCaptions captions = statusCaptions(c.unreal, c.ut2k3);
        EXPECT_EQ(captions.statunreal, c.statunreal);
        EXPECT_EQ(captions.statut2k3, c.statut2k3);
    }
}
