#!/usr/bin/env bash
# Plasma 6's road from the Linux desktop to the game under Wine. In a Plasma 6
# session (XDG_CURRENT_DESKTOP=KDE, KDE_SESSION_VERSION=6, a session bus)
# xdg-open hands a link to Plasma 6's kde-open, whose KIO hands the desktop
# entry the link rewritten (%20 as a blank, %C3%BC as the letter in UTF-8);
# the games must get each link as it was clicked. The handler copy and both
# games are fake installs, and velqor-wine-probe.exe registers the schemes
# with the desktop as a patch does (the entries and their launchers). Home,
# XDG and runtime folders are throwaway ones.
#
#   wine_plasma6_to_game.sh VELQOR_EXE FAKE_GAME_EXE WINE_PROBE_EXE
#
# Expects WINEPREFIX, WINELOADER, a running wineserver for it, and DISPLAY;
# VELQOR_WINE and VELQOR_WINE_HOST name another Wine (tests/lib/wine.sh).
# Where no Plasma 6 kde-open is installed beside that Wine (Debian 12's
# xdg-utils 1.1.3 runs nothing at all for KDE_SESSION_VERSION=6), it skips
# as a whole and says why.
source "$(dirname "$0")/../lib/wine.sh"
source "$test_lib/desktop.sh"
velqor_exe=$1 fake_game=$2 probe=$(realpath "$3")

kde=$(on_wine_host dpkg-query -W -f '${Version}' kde-cli-tools 2>/dev/null </dev/null) || kde=
plasma=${kde#*:}
if [ "${plasma%%.*}" != 6 ]; then
    skip_all "no Plasma 6 kde-open beside this Wine (kde-cli-tools ${kde:-not installed}; $(on_wine_host xdg-open --version 2>&1 </dev/null))"
fi
echo "   kde-cli-tools $kde, $(on_wine_host xdg-open --version 2>&1 </dev/null)"

root=$(mktemp -d /tmp/velqor-wine-plasma6-XXXXXX)
at_exit rm -rf "$root"
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_RUNTIME_DIR=$root/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/menus" "$XDG_DATA_HOME/applications" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION BROWSER \
    DBUS_SESSION_BUS_ADDRESS
# KDE finds applications through the session's menu, which Plasma's workspace
# installs (plasma-applications.menu, with XDG_MENU_PREFIX=plasma-); the root
# holds only kde-cli-tools, so the test's session brings a menu of all
# applications. Without it kde-open finds no entry and opens nothing.
cat >"$XDG_CONFIG_HOME/menus/plasma-applications.menu" <<'MENU'
<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN" "http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd">
<Menu>
  <Name>Applications</Name>
  <DefaultAppDirs/>
  <DefaultDirectoryDirs/>
  <Include><All/></Include>
</Menu>
MENU
# kde-open first on PATH notes that it ran, so that a row shows the road it took.
mkdir -p "$root/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>%s/kde-open.ran\nexec /usr/bin/kde-open "$@"\n' "$root" >"$root/bin/kde-open"
chmod +x "$root/bin/kde-open"

step "fake installs, the handler copy, and both schemes registered with the desktop"
fake_installs "$velqor_exe" "$fake_game"
cp "$velqor_exe" "$drive_c/ut2003/system/velqor.exe"
for row in 'ut2k3 c:\ut2003\system\velqor.exe' 'unreal c:\unrealtournament\system\unrealtournament.exe'; do
    read -r scheme program <<<"$row"
    note=$(XDG_CURRENT_DESKTOP=KDE timeout 60 "$wine" "$probe" desktop "$scheme" "$program" 2>/dev/null </dev/null |
        tr -d '\r') || fail "registering $scheme: status $?"
    [ -z "$note" ] || fail "registering $scheme said: $note"
done
prefix=$(realpath "$WINEPREFIX")
grep -qxF "Exec=/bin/sh $prefix/velqor-ut2k3.sh %u" "$XDG_DATA_HOME/applications/velqor-ut2k3.desktop" ||
    fail "velqor-ut2k3.desktop: $(grep ^Exec= "$XDG_DATA_HOME/applications/velqor-ut2k3.desktop")"

ut2003_log=$drive_c/ut2003/system/launch.log
ut_log=$drive_c/unrealtournament/system/launch.log
# The links of every desktop's road (tests/lib/desktop.sh), as Plasma 5's
# kde-open5 gets them and with what the game must get there: the handler
# copy gives UT2003 the address, UT gets the whole link. KIO writes the bare
# % of %HOME% as %25, as Chromium does before it hands a link on.
column=$(road_column KDE)
step "xdg-open in a Plasma 6 session: kde-open, KIO, the launcher, the game"
for ((i = 0; i < ${#road_links[@]}; i += 5)); do
    link=${road_links[i]} address=${road_links[i+column]} log=$ut_log
    [ "${road_links[i+1]}" = UT2003 ] && log=$ut2003_log
    rm -f "$ut2003_log" "$ut2003_log.starts" "$ut_log" "$ut_log.starts" "$root/kde-open.ran"
    # A file, not a pipe: Wine's processes may hold a pipe open.
    PATH=$root/bin:$PATH XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=6 KDE_FULL_SESSION=true XDG_MENU_PREFIX=plasma- \
        on_wine_host dbus-run-session -- xdg-open "$link" >"$root/xdg-open.out" 2>&1 </dev/null ||
        echo "(xdg-open failed: status $?)" >>"$root/xdg-open.out"
    check_begin "$link"
    if ! wait_log "$log"; then
        flag "the game was not started; xdg-open said: $(grep -v '^dbus-daemon\|^qt\.qpa' "$root/xdg-open.out")"
        check_end
        continue
    fi
    [ -s "$root/kde-open.ran" ] || flag "xdg-open did not run kde-open"
    got=$(tr -d '\r' <"$log" | sed -n 's/^arguments=//p')
    if [ "$got" != "$address" ]; then
        flag "the game got '$got', expected '$address'"
    elif [ "$(grep -c start "$log.starts")" != 1 ] || { [ "$log" = "$ut2003_log" ] && ! logged "$log" 'show=2'; }; then
        flag "started $(grep -c start "$log.starts") times, $(tr -d '\r' <"$log" | grep show=)"
    else
        echo "   arguments=$got"
    fi
    check_end
done
test_done "xdg-open under Plasma 6, kde-open, the launcher, both games with the links as clicked"
