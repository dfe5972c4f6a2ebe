#!/usr/bin/env bash
# From the Linux desktop to the game on the stand-in: patch through the real
# window, then open links with xdg-open as a browser hands them on. Home and
# XDG folders are throwaway ones.
#   xdg_open_to_game.sh VELQOR VELQOR-OPEN VELQOR-REG HOSTILE-LINKS-TABLE [SCREENSHOT-FOLDER]
# The ut2k3 road goes through GIO (XDG_CURRENT_DESKTOP=GNOME), and through
# xdg-open's own generic mode where its version opens a scheme with a digit
# (1.2.1; 1.1.3 takes it for a file name). unreal goes both ways.
# Then the same links and hostile links through KDE Plasma 5's kde-open5 and
# Xfce's exo-open, each under its session's variables, and through the desktop
# portal as a sandboxed browser calls it (a second patch, without
# update-desktop-database), with the GTK backend on GNOME and KDE's on KDE.
# Openers and the portal run on a session bus of the test's own.
source "$(dirname "$0")/../lib/stand-in.sh"
source "$test_lib/desktop.sh"
source "$test_lib/session-bus.sh"
velqor=$1 open=$2 reg=$3 hostile=$4 shots=${5:-}
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
for tool in xdg-open gio desktop-file-validate xdotool kde-open5 exo-open dbus-daemon gdbus perl; do
    command -v $tool >/dev/null || fail "$tool is missing (tools/install-deps)"
done
throwaway_root desktop
at_exit end_session_bus

export VELQOR_SYSTEM_ROOT=$root/system HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config \
    XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
# Named in hostile links; its value must reach no game.
export VELQOR_CANARY=canary-9b2c
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION BROWSER
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
start_session_bus "$root/bus"
apps=$XDG_DATA_HOME/applications

generic_digit_reading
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
# Without a display (the hostile links), kde-open5 draws on Qt's offscreen
# platform.
open_link() {  # open_link DESKTOP LINK: prints what xdg-open said
    forget_starts
    if [ "$1" = generic ]; then
        xdg-open "$2" 2>&1 || echo "(xdg-open failed)"
    else
        env $(session_of "$1") $([ -n "${DISPLAY:-}" ] || echo QT_QPA_PLATFORM=offscreen) timeout -k 1 60 xdg-open "$2" 2>&1 ||
            echo "(xdg-open failed)"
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
# the link in the place of its "%1"; ut2k3 in the generic mode as its version
# reads it.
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
    if [ "$generic_digit" = link ]; then
        expect_start UT2003.exe 2 "$(sed 's|^ut2k3://||; s|/||g' <<<"$link")" "generic"
    else
        [ "$(started)" = 0 ] || fail "the generic mode started something for $link"
    fi
    echo "   GNOME and generic ($generic_digit): $link"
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
read_links "$hostile"
for ((i = 0; i < ${#links[@]}; i += 3)); do
    name=${links[i]} link=${links[i+1]} expected=$(desktop_expected "${links[i]}" "${links[i+2]}")
    check_begin "GNOME, hostile link: $name"
    out=$(DISPLAY= open_link GNOME "$link")
    n=$(started)
    if [ "$n" = 0 ]; then
        echo "   not started"
        check_end
        continue
    fi
    record=("$root"/starts/*.arg)
    got=$(cat "${record[0]}")
    as=$(cat "${record[0]%.arg}")  # argument count, window style, program
    right=0
    [ "$n" = 1 ] && [ "$as" = "1 2 UT2003.exe" ] && right=1
    judge_start "$expected" "$got" $right "started $n times as '$as'"
    check_end
done

step "each desktop's road: the links as clicked, each desktop's own change to them named"
plant_recorders "$apps" "$root/recorders"
for desktop in GNOME KDE XFCE; do
    column=$(road_column $desktop)
    for ((i = 0; i < ${#road_links[@]}; i += 5)); do
        link=${road_links[i]} game=${road_links[i+1]} address=${road_links[i+column]}
        handed=$link
        [ $desktop = XFCE ] && handed=$(browser_form "$link")
        step "$desktop ($(opener_of $desktop)): $link"
        [ "$handed" = "$link" ] || echo "   a browser hands it on as $handed"
        say_handed_on $desktop "$handed"
        out=$(open_link $desktop "$handed")
        if [ $game = UT2003 ]; then expect_start UT2003.exe 2 "$address" "$desktop, $link"
        else expect_start unrealtournament.exe 1 "\"$address\"" "$desktop, $link"; fi
        record=("$root"/starts/*.arg)
        echo "   the game got $(cat "${record[0]}")"
    done
done

for desktop in KDE XFCE; do
    step "hostile links through xdg-open ($desktop: $(opener_of $desktop)), as for GNOME"
    for ((i = 0; i < ${#links[@]}; i += 3)); do
        name=${links[i]} link=${links[i+1]} expected=$(desktop_expected "${links[i]}" "${links[i+2]}")
        check_begin "$desktop, hostile link: $name"
        handed=$link
        [ $desktop = XFCE ] && handed=$(browser_form "$link")
        rm -f "$recorders/web.got"
        out=$(DISPLAY= open_link $desktop "$handed")
        n=$(started)
        web=$(web_got || true)
        if [ "$n" = 0 ]; then
            if [ -n "$web" ]; then echo "   not started; $(opener_of $desktop) handed it to the web browser as ${web:0:60}"
            else echo "   not started"; fi
            check_end
            continue
        fi
        [ -z "$web" ] || flag "the web browser was started too, with ${web:0:100}"
        record=("$root"/starts/*.arg)
        got=$(cat "${record[0]}")
        as=$(cat "${record[0]%.arg}")
        right=0
        [ "$n" = 1 ] && [ "$as" = "1 2 UT2003.exe" ] && right=1
        judge_start "$expected" "$got" $right "started $n times as '$as'"
        check_end
    done
done

step "a second patch, without update-desktop-database: Velqor writes the desktop database itself"
rm -f "$apps/mimeinfo.cache"
mkdir -p "$root/no-database-tool"
printf '#!/bin/sh\nPATH=%s exec %s\n' "$root/no-database-tool" "$(realpath "$velqor")" > "$root/velqor-without-the-tool"
chmod +x "$root/velqor-without-the-tool"
patch_by_click "$root/velqor-without-the-tool" desktop-well-done-without-the-tool.png
[ "$(cat "$apps/mimeinfo.cache")" = $'[MIME Cache]\nx-scheme-handler/unreal=velqor-unreal.desktop;\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;' ] ||
    fail "mimeinfo.cache: $(cat "$apps/mimeinfo.cache")"
sed 's/^/   /' "$apps/mimeinfo.cache"

# portal_link LINK: OpenURI from a sandboxed caller, then waits for the end
# of the road: a start, or the handler's box (closed), or nothing in 10 s.
portal_link() {
    forget_starts
    answer=$(portal_open_as_sandboxed "$root/sandbox" "$1")
    [[ "$answer" == "(objectpath "* ]] || fail "OpenURI answered: $answer"
    outcome="not started"
    for _ in $(seq 100); do
        if [ "$(started)" != 0 ]; then outcome=started; sleep 0.2; break; fi
        if box=$(xdotool search --onlyvisible --name '^velqor$' 2>/dev/null | head -n1) && [ -n "$box" ]; then
            xdotool mousemove --window "$box" 5 5 key Return
            for _ in $(seq 50); do xdotool search --onlyvisible --name '^velqor$' >/dev/null 2>&1 || break; sleep 0.1; done
            outcome="refused by the handler"
            break
        fi
        sleep 0.1
    done
}
for desktop in GNOME KDE; do
    backend=gtk
    [ $desktop = KDE ] && backend=kde
    step "the desktop portal (xdg-desktop-portal, its $backend backend) on a $desktop session, called as a sandboxed app"
    # The portal takes its backend from the session it starts in: a bus of its own.
    end_session_bus
    export $(session_of $desktop)
    start_session_bus "$root/bus-$desktop"
    for ((i = 0; i < ${#road_links[@]}; i += 5)); do
        link=${road_links[i]} game=${road_links[i+1]} address=${road_links[i+2]}
        portal_link "$link"
        if [ $game = UT2003 ]; then expect_start UT2003.exe 2 "$address" "portal, $link"
        else expect_start unrealtournament.exe 1 "\"$address\"" "portal, $link"; fi
        record=("$root"/starts/*.arg)
        echo "   $link: the game got $(cat "${record[0]}")"
    done
    for ((i = 0; i < ${#links[@]}; i += 3)); do
        name=${links[i]} link=${links[i+1]} expected=$(desktop_expected "${links[i]}" "${links[i+2]}")
        check_begin "the portal on $desktop, hostile link: $name"
        portal_link "$link"
        if [ "$outcome" != started ]; then echo "   $outcome"; check_end; continue; fi
        record=("$root"/starts/*.arg)
        n=$(started) got=$(cat "${record[0]}") as=$(cat "${record[0]%.arg}")
        right=0
        [ "$n" = 1 ] && [ "$as" = "1 2 UT2003.exe" ] && right=1
        judge_start "$expected" "$got" $right "started $n times as '$as'"
        check_end
    done
    unset XDG_CURRENT_DESKTOP KDE_SESSION_VERSION KDE_FULL_SESSION
done
end_session_bus

test_done "patch, desktop entries, mimeapps.list, xdg-open to both games on GNOME, KDE and Xfce, the portal, hostile links"
