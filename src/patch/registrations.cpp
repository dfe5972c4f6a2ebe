#include "patch/registrations.h"

#include "common/command.h"

// Each text is written exactly as it stands: the shell matches key names
// without regard to case, so "shell" and "Shell" reach the same key. A program
// path with a blank stands in double quotes, else Windows would start the
// program named by the text before the blank (c:\my.exe for c:\my games\...).
std::vector<RegistryWrite> UnrealRegistration(const std::u16string& utFolder) {
    return {
        {u"unreal", u"", u"URL:Unreal Tournament Protocol"},
        {u"unreal", u"URL Protocol", u""},
        {u"unreal\\shell", u"", u"open"},
        {u"unreal\\DefaultIcon", u"", utFolder + u"\\help\\Unreal.ico"},
        {u"unreal\\Shell\\open", u"", u"&Play this UT level"},
        {u"unreal\\Shell\\open\\command", u"", CommandProgram(utFolder + u"\\System\\unrealtournament.exe") + u" \"%1\""},
    };
}

std::vector<RegistryWrite> Ut2k3Registration(const std::u16string& ut2003Folder) {
    return {
        {u"ut2k3", u"", u"URL:Unreal Tournament 2003 Protocol"},
        {u"ut2k3", u"URL Protocol", u""},
        {u"ut2k3\\DefaultIcon", u"", ut2003Folder + u"\\help\\Unreal.ico"},
        {u"ut2k3\\Shell", u"", u"Open"},
        {u"ut2k3\\Shell\\open", u"", u"&Play this UT2003 level"},
        {u"ut2k3\\Shell\\open\\command", u"", CommandProgram(ut2003Folder + u"\\system\\velqor.exe") + u" \"%1\""},
    };
}
