#!/usr/bin/env bash
# From the Linux desktop to the game on the stand-in: patch through the real
# window, then open links with xdg-open as a browser hands them on. Home and
# XDG folders are throwaway ones.
#   xdg_open_to_game.sh VELQOR VELQOR-OPEN VELQOR-REG HOSTILE-LINKS-SCRIPT [SCREENSHOT-FOLDER]
# The ut2k3 road goes through GIO (XDG_CURRENT_DESKTOP=GNOME): xdg-open's own
# generic mode takes a scheme with a digit for a file name. unreal goes both ways.
set -euo pipefail
velqor=$1 open=$2 reg=$3 hostile=$4 shots=${5:-}
: "${DISPLAY:?this test needs an X display, e.g. Xvfb}"
for tool in xdg-open gio desktop-file-validate xdotool; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps)" >&2; exit 1; }
done

source "$(dirname "$0")/../support/on_display.sh"
throwaway_root desktop
source "$(dirname "$0")/desktop_checks.sh"
source "$(dirname "$0")/stand_in_games.sh"

export VELQOR_SYSTEM_ROOT=$root/system HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
# Named in hostile links; its value must reach no game.
export VELQOR_CANARY=canary-9b2c
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION BROWSER
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
apps=$XDG_DATA_HOME/applications

step "fake installs of both games; UT2003 holds the unreal scheme; a mimeapps.list with other entries"
fake_games
# Kept with the user's other settings elsewhere, linked into place.
mkdir -p "$root/dotfiles"
printf '%s' "$mimeapps_before" > "$root/dotfiles/mimeapps.list"
ln -s "$root/dotfiles/mimeapps.list" "$XDG_CONFIG_HOME/mimeapps.list"

step "patch by a click on !!! Patch !!!"
patch_by_click "$velqor" desktop-well-done.png

step "the desktop entries and mimeapps.list"
check_entries "$apps" "$(dirname "$(realpath "$open")")/velqor-open --system-root $(realpath "$VELQOR_SYSTEM_ROOT") --from-desktop %u"
check_mimeapps "$root/dotfiles/mimeapps.list"
[ -L "$XDG_CONFIG_HOME/mimeapps.list" ] || fail "the link to mimeapps.list was replaced by a file"
if command -v update-desktop-database >/dev/null; then
    grep -q '^x-scheme-handler/ut2k3=velqor-ut2k3.desktop;' "$apps/mimeinfo.cache" || fail "the desktop database was not refreshed"
fi

# Opens a link and waits for everything it started: the started programs keep
# the output pipe open until they end.
open_link() {  # open_link DESKTOP LINK: prints what xdg-open said
    forget_starts
    if [ "$1" = generic ]; then
        xdg-open "$2" 2>&1 || echo "(xdg-open failed)"
    else
        XDG_CURRENT_DESKTOP=$1 xdg-open "$2" 2>&1 || echo "(xdg-open failed)"
    fi
}

step "xdg-open ut2k3://127.0.0.1:7777/ (GNOME: gio open)"
out=$(open_link GNOME "ut2k3://127.0.0.1:7777/")
expect_start UT2003.exe 2 "127.0.0.1:7777"
step "xdg-open unreal://127.0.0.1:7777/ (GNOME: gio open)"
out=$(open_link GNOME "unreal://127.0.0.1:7777/")
expect_start unrealtournament.exe 1 '"unreal://127.0.0.1:7777/"'
step "xdg-open unreal://127.0.0.1:7777/ (no desktop: xdg-open's generic mode)"
out=$(open_link generic "unreal://127.0.0.1:7777/")
expect_start unrealtournament.exe 1 '"unreal://127.0.0.1:7777/"'

step "links that name a canary variable, as Windows and shells would expand it: through GIO and the generic mode"
# ut2k3 through GIO to the handler copy; unreal both ways to UT, which gets
# the link in the place of its "%1"; ut2k3 in the generic mode opens nothing
# (it takes the scheme with a digit for a file name).
# Each: the link, and as it reaches UT (what no URI holds as %XX).
canaries=(
  'unreal://%VELQOR_CANARY%:7777/?Name=%VELQOR_CANARY%' 'unreal://%VELQOR_CANARY%:7777/?Name=%VELQOR_CANARY%'
  'unreal://x/%1%*%~dp0%~1'                             'unreal://x/%1%*%~dp0%~1'
  'unreal://x/?n=$VELQOR_CANARY&m=${VELQOR_CANARY}`id`' 'unreal://x/?n=$VELQOR_CANARY&m=$%7BVELQOR_CANARY%7D%60id%60'
)
for ((i = 0; i < ${#canaries[@]}; i += 2)); do
    link=${canaries[i]}
    for mode in GNOME generic; do
        out=$(open_link $mode "$link")
        expect_start unrealtournament.exe 1 "\"${canaries[i+1]}\""
        echo "   $mode: $link"
    done
done
for link in 'ut2k3://%VELQOR_CANARY%:7777/?Name=%VELQOR_CANARY%' 'ut2k3://x/%1%*%~dp0%~1'; do
    out=$(open_link GNOME "$link")
    expect_start UT2003.exe 2 "$(sed 's|^ut2k3://||; s|/||g' <<<"$link")"
    out=$(open_link generic "$link")
    [ "$(started)" = 0 ] || fail "the generic mode started something for $link"
    echo "   GNOME and generic: $link"
done

step "a hostile link with a display: the handler copy says so in a message box and starts nothing"
# A switch for an address: a quote or a blank would only be written as %XX on
# this road, inside the address. The pipe of the command substitution would
# wait for the box: read a file.
rm -f "$root"/starts/*
XDG_CURRENT_DESKTOP=GNOME xdg-open 'ut2k3://-log' > "$root/box.out" 2>&1
box=
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^velqor$' 2>/dev/null | head -n1) && [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no message box for a hostile link"
sleep 0.3
[ -n "$shots" ] && import -window "$box" -strip "$shots/desktop-hostile-link.png"
xdotool mousemove --window "$box" 5 5 key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^velqor$' >/dev/null 2>&1 || break; sleep 0.1; done
[ "$(started)" = 0 ] || fail "a hostile link started the game"

step "hostile links through xdg-open (GIO), the table of the fault tests; no display, so no boxes"
long=$(head -c 102400 /dev/zero | tr '\0' a)
eval "$(sed -n '/^cases=(/,/^)/p' "$hostile")"
[ ${#cases[@]} -ge 60 ] || fail "no table of hostile links in $hostile"
failures=0
for ((i = 0; i < ${#cases[@]}; i += 3)); do
    name=${cases[i]} link=${cases[i+1]} expected=$(desktop_expected "${cases[i]}" "${cases[i+2]}")
    out=$(DISPLAY= open_link GNOME "$link")
    n=$(started)
    if [ "$n" = 0 ]; then
        echo "   $name: not started"
        continue
    fi
    record=("$root"/starts/*.arg)
    got=$(cat "${record[0]}")
    as=$(cat "${record[0]%.arg}")  # argument count, window style, program
    right=0
    [ "$n" = 1 ] && [ "$as" = "1 2 UT2003.exe" ] && right=1
    judge_start "$name" "$expected" "$got" $right "started $n times as '$as'" || failures=$((failures + 1))
done
[ $failures -eq 0 ] || fail "$failures hostile links went wrong"
echo "PASS: patch, desktop entries, mimeapps.list, xdg-open to both games, hostile links"
