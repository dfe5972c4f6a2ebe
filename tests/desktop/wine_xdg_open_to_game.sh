#!/usr/bin/env bash
# From the Linux desktop to the game under Wine: velqor.exe patches a prefix
# with fake installs (a real click on "!!! Patch !!!"), registering the schemes
# with the desktop too; then xdg-open hands links to this prefix's shell, which
# runs the handler copy. Home and XDG folders are throwaway ones.
#
#   wine_xdg_open_to_game.sh VELQOR_EXE FAKE_GAME_EXE HOSTILE-LINKS-SCRIPT SCREENSHOT_FOLDER
#
# Expects WINEPREFIX (a prefix with Managed=N for the X11 driver), WINELOADER,
# a running wineserver for it, and DISPLAY; VELQOR_WINE and VELQOR_WINE_HOST
# name another Wine (tests/windows/wine_ui.sh). The ut2k3 road goes through GIO
# (XDG_CURRENT_DESKTOP=GNOME); unreal goes through GIO and xdg-open's generic mode.
set -euo pipefail
velqor_exe=$1 fake_game=$2 hostile=$3 shots=$4
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdg-open gio desktop-file-validate xdotool; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps)" >&2; exit 1; }
done

root=$(mktemp -d /tmp/velqor-wine-desktop-XXXXXX)
velqor_pid=
cleanup() { [ -n "$velqor_pid" ] && kill "$velqor_pid" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
source "$here/../windows/wine_ui.sh"
source "$here/desktop_checks.sh"

# A data folder whose name needs quoting on the command line that refreshes it.
# (A quote or a backslash in it would be beyond Wine's reach: no Windows name
# holds them, and the closing message says so.)
export HOME=$root/home XDG_DATA_HOME="$root/my data" XDG_CONFIG_HOME=$root/config
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION BROWSER
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
apps=$XDG_DATA_HOME/applications

step "fake installs, the unreal scheme of the last game installed, a mimeapps.list with other entries"
fake_installs "$velqor_exe" "$fake_game"
printf '%s' "$mimeapps_before" > "$XDG_CONFIG_HOME/mimeapps.list"

step "start velqor.exe and click !!! Patch !!!"
start_velqor
click_patch
sleep 0.5
import -window "$box" -strip "$shots/wine-desktop-well-done.png"
close_window "$box"
gone velqor || fail "the message box did not close"
close_velqor
velqor_pid=

step "the desktop entries and mimeapps.list"
loader=${WINELOADER:-/usr/lib/wine/wine64}
# Wine hands a 32-bit program the 32-bit loader (the same name without "64"),
# as its own 32-bit cmd.exe shows: that is the loader velqor.exe names. The
# PE header's machine field tells the builds apart (014c: i386).
pe_header=$(od -An -tu4 -j60 -N4 "$velqor_exe" | tr -d ' ')
[ "$(od -An -tx2 -j$((pe_header + 4)) -N2 "$velqor_exe" | tr -d ' ')" = 014c ] && loader=${loader%64}
check_entries "$apps" "env WINEPREFIX=$(realpath "$WINEPREFIX") WINELOADER=$loader $loader start %u"
check_mimeapps "$XDG_CONFIG_HOME/mimeapps.list"
# Started from Wine, the refresh runs on its own: wait for it.
if command -v update-desktop-database >/dev/null; then
    for _ in $(seq "$(tries 50)"); do grep -qs '^x-scheme-handler/ut2k3=velqor-ut2k3.desktop;' "$apps/mimeinfo.cache" && break; sleep 0.2; done
    grep -qs '^x-scheme-handler/ut2k3=velqor-ut2k3.desktop;' "$apps/mimeinfo.cache" || fail "the desktop database was not refreshed"
fi

ut2003_log=$drive_c/ut2003/system/launch.log
ut_log=$drive_c/unrealtournament/system/launch.log
# open_link DESKTOP LINK: xdg-open as a browser calls it; its output goes to a
# file, since Wine's processes may hold a pipe open.
open_link() {
    rm -f "$ut2003_log" "$ut_log"
    if [ "$1" = generic ]; then
        # The generic mode splits the data folders at blanks: a name without one.
        ln -sfn "$XDG_DATA_HOME" "$root/data"
        XDG_DATA_HOME=$root/data on_wine_host xdg-open "$2" >"$root/xdg-open.out" 2>&1 || echo "(xdg-open failed)" >>"$root/xdg-open.out"
    else
        XDG_CURRENT_DESKTOP=$1 on_wine_host xdg-open "$2" >"$root/xdg-open.out" 2>&1 || echo "(xdg-open failed)" >>"$root/xdg-open.out"
    fi
}
wait_log() { for _ in $(seq "$(tries 100)"); do [ -f "$1" ] && return 0; sleep 0.2; done; return 1; }
logged() { tr -d '\r' <"$1" | grep -qx "$2"; }

step "xdg-open ut2k3://127.0.0.1:7777/ (GNOME: gio open)"
open_link GNOME "ut2k3://127.0.0.1:7777/"
wait_log "$ut2003_log" || fail "UT2003.exe was not started: $(cat "$root/xdg-open.out")"
tr -d '\r' <"$ut2003_log" | sed 's/^/   /'
logged "$ut2003_log" 'arguments=127.0.0.1:7777' || fail "the game's arguments are not exactly 127.0.0.1:7777"
logged "$ut2003_log" 'show=2' || fail "the game was not started minimized"
logged "$ut2003_log" 'command=c:\\ut2003\\system\\UT2003.exe 127.0.0.1:7777' || fail "not started from the handler copy's folder"
for mode in GNOME generic; do
    step "xdg-open unreal://127.0.0.1:7777/ ($mode)"
    open_link $mode "unreal://127.0.0.1:7777/"
    wait_log "$ut_log" || fail "unrealtournament.exe was not started: $(cat "$root/xdg-open.out")"
    logged "$ut_log" 'arguments="unreal://127.0.0.1:7777/"' || fail "UT got $(grep arguments= "$ut_log")"
    echo "   $(tr -d '\r' <"$ut_log" | grep arguments=)"
done

step "hostile links through xdg-open (GIO), the table of the fault tests"
long=$(head -c 102400 /dev/zero | tr '\0' a)
eval "$(sed -n '/^cases=(/,/^)/p' "$hostile")"
[ ${#cases[@]} -ge 60 ] || fail "no table of hostile links in $hostile"
failures=0 shot=
for ((i = 0; i < ${#cases[@]}; i += 3)); do
    name=${cases[i]} link=${cases[i+1]} expected=${cases[i+2]}
    open_link GNOME "$link"
    # The end of each road: the game's log, or the handler's box for a link
    # without a valid address; neither within 6 s (times the wait scale),
    # Wine's shell gave up.
    outcome="not started"
    for _ in $(seq "$(tries 30)"); do
        if [ -f "$ut2003_log" ]; then outcome=started; break; fi
        if box=$(window_titled velqor); then
            [ -z "$shot" ] && { sleep 0.3; import -window "$box" -strip "$shots/wine-desktop-hostile-link.png"; shot=1; }
            close_window "$box"; gone velqor || fail "[$name] the handler's box did not close"
            outcome="refused by the handler"
            sleep 0.5  # nothing started after the box either
            [ -f "$ut2003_log" ] && outcome=started
            break
        fi
        sleep 0.2
    done
    if [ "$outcome" != started ]; then
        echo "   $name: $outcome"
        continue
    fi
    # The game writes its command line in the ANSI code page.
    got=$(tr -d '\r' <"$ut2003_log" | sed -n 's/^arguments=//p' | iconv -f WINDOWS-1252 -t UTF-8)
    right=0
    logged "$ut2003_log" 'show=2' && right=1
    judge_start "$name" "$expected" "$got" $right "the game started" || failures=$((failures + 1))
done
[ $failures -eq 0 ] || fail "$failures hostile links went wrong"
echo "PASS: patch under Wine, desktop entries, mimeapps.list, xdg-open to both games, hostile links"
