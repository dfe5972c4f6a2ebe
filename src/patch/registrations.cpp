#include "patch/registrations.h"

#include "common/command.h"

std::u16string SchemeKey(Scheme scheme) { return scheme == Scheme::Unreal ? u"unreal" : u"ut2k3"; }

std::u16string SchemeLink(Scheme scheme) { return SchemeKey(scheme) + u"://"; }

std::u16string CommandKey(Scheme scheme) { return SchemeKey(scheme) + u"\\Shell\\open\\command"; }

std::u16string HandlerFile(const std::u16string& ut2003Folder) { return ut2003Folder + u"\\system\\velqor.exe"; }

std::vector<RegistryWrite> Registration::Writes() const {
    if (scheme == Scheme::Unreal) return {displayName, urlProtocol, defaultVerb, icon, menuText, command};
    return {displayName, urlProtocol, icon, defaultVerb, menuText, command};
}

// Each text is written exactly as it stands: the shell matches key names
// without regard to case, so "shell" and "Shell" reach the same key. A program
// path with a blank stands in double quotes, else Windows would start the
// program named by the text before the blank (c:\my.exe for c:\my games\...).
Registration UnrealRegistration(const std::u16string& utFolder) {
    const Scheme scheme = Scheme::Unreal;
    return {
        scheme,
        {SchemeKey(scheme), u"", u"URL:Unreal Tournament Protocol", Part::DisplayName},
        {SchemeKey(scheme), u"URL Protocol", u"", Part::UrlProtocol},
        {u"unreal\\DefaultIcon", u"", utFolder + u"\\help\\Unreal.ico", Part::Icon},
        {u"unreal\\shell", u"", u"open", Part::DefaultVerb},
        {u"unreal\\Shell\\open", u"", u"&Play this UT level", Part::MenuText},
        {CommandKey(scheme), u"", CommandProgram(utFolder + u"\\System\\unrealtournament.exe") + u" \"%1\"", Part::Command},
    };
}

Registration Ut2k3Registration(const std::u16string& ut2003Folder) {
    const Scheme scheme = Scheme::Ut2k3;
    return {
        scheme,
        {SchemeKey(scheme), u"", u"URL:Unreal Tournament 2003 Protocol", Part::DisplayName},
        {SchemeKey(scheme), u"URL Protocol", u"", Part::UrlProtocol},
        {u"ut2k3\\DefaultIcon", u"", ut2003Folder + u"\\help\\Unreal.ico", Part::Icon},
        {u"ut2k3\\Shell", u"", u"Open", Part::DefaultVerb},
        {u"ut2k3\\Shell\\open", u"", u"&Play this UT2003 level", Part::MenuText},
        {CommandKey(scheme), u"", CommandProgram(HandlerFile(ut2003Folder)) + u" \"%1\"", Part::Command},
    };
}
