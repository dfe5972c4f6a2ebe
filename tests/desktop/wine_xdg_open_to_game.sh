#!/usr/bin/env bash
# From the Linux desktop to the game under Wine: velqor.exe, started from a
# folder whose name the ANSI code page cannot hold, patches a prefix with fake
# installs (a real click on "!!! Patch !!!"), registering the schemes with the
# desktop too; then xdg-open hands links to the entries, whose launchers start
# the handler copy (ut2k3) and UT (unreal) directly with the Wine loader. A
# canary variable named in links must reach no game. Home and XDG folders are
# throwaway ones.
#
#   wine_xdg_open_to_game.sh VELQOR_EXE FAKE_GAME_EXE HOSTILE-LINKS-TABLE SCREENSHOT_FOLDER
#
# Expects WINEPREFIX (a prefix with Managed=N for the X11 driver), WINELOADER,
# a running wineserver for it, and DISPLAY; VELQOR_WINE and VELQOR_WINE_HOST
# name another Wine (tests/lib/wine.sh). Both schemes go through GIO
# (XDG_CURRENT_DESKTOP=GNOME) and xdg-open's generic mode, ut2k3 there as the
# xdg-open beside that Wine reads it (1.1.3 takes it for a file name, 1.2.1
# opens it). Where Wine runs beside them (not in the 32-bit root), the same
# links and hostile links then go through KDE Plasma 5's kde-open5, Xfce's
# exo-open and the desktop portal called as a sandboxed app, as for the
# stand-in (tests/desktop/xdg_open_to_game.sh), the portal after a second
# patch without update-desktop-database (which needs root).
# Windows-1252 holds neither the L with stroke nor Cyrillic.
velqor_folder='Łukasz Загрузки'
source "$(dirname "$0")/../lib/wine.sh"
source "$test_lib/desktop.sh"
source "$test_lib/session-bus.sh"
velqor_exe=$1 fake_game=$2 hostile=$3 shots=$4
mkdir -p "$shots"
for tool in xdg-open gio desktop-file-validate xdotool dbus-daemon gdbus perl; do
    command -v $tool >/dev/null || fail "$tool is missing (tools/install-deps)"
done

root=$(mktemp -d /tmp/velqor-wine-desktop-XXXXXX)
at_exit rm -rf "$root"
at_exit end_session_bus

# A data folder whose name needs quoting on the command line that refreshes it.
# (A quote or a backslash in it would be beyond Wine's reach: no Windows name
# holds them, and the closing message says so.)
export HOME=$root/home XDG_DATA_HOME="$root/my data" XDG_CONFIG_HOME=$root/config \
    XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
# Named in hostile links; its value must reach no game.
export VELQOR_CANARY=canary-31c7
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION BROWSER
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Openers and the portal on a session bus of the test's own.
start_session_bus "$root/bus"
apps=$XDG_DATA_HOME/applications

generic_digit_reading on_wine_host
step "fake installs, the unreal scheme of the last game installed, a mimeapps.list with other entries, planted files"
fake_installs "$velqor_exe" "$fake_game"
# Kept with the user's other settings elsewhere, linked into place.
mkdir -p "$root/dotfiles"
printf '%s' "$mimeapps_before" > "$root/dotfiles/mimeapps.list"
ln -s "$root/dotfiles/mimeapps.list" "$XDG_CONFIG_HOME/mimeapps.list"
# Beside the handler: a user's file named like a copy's leftover, and a link
# of that form to a file elsewhere (Wine would delete the file it names).
printf "the user's" > "$drive_c/ut2003/system/velqor.exe.velqor-copy-notes.txt"
printf 'keep me' > "$root/victim"
ln -s "$root/victim" "$drive_c/ut2003/system/velqor.exe.velqor-copy-0123456789abcdef"

step "start velqor.exe and click !!! Patch !!!"
start_velqor
patch_and_read wine-desktop-well-done.png
close_velqor

step "the handler copy, from a folder outside the code page, and the files planted beside it"
cmp -s "$drive_c/$velqor_folder/velqor.exe" "$drive_c/ut2003/system/velqor.exe" || fail "the handler copy is not velqor.exe"
[ "$(cat "$drive_c/ut2003/system/velqor.exe.velqor-copy-notes.txt")" = "the user's" ] || fail "a user's file was removed"
[ "$(cat "$root/victim")" = "keep me" ] || fail "the file that a planted link names was changed or removed"

step "the desktop entries, their launchers and mimeapps.list"
loader=${WINELOADER:-/usr/lib/wine/wine64}
prefix=$(realpath "$WINEPREFIX")
check_entries "$apps" "/bin/sh $prefix/velqor-@scheme@.sh %u"
for scheme in ut2k3 unreal; do
    program='c:\ut2003\system\velqor.exe'
    [ $scheme = unreal ] && program='c:\unrealtournament\System\unrealtournament.exe'
    grep -qxF "WINEPREFIX='$prefix'" "$prefix/velqor-$scheme.sh" || fail "velqor-$scheme.sh: no WINEPREFIX"
    grep -qxF "exec \"\$WINELOADER\" '$program' \"\$link\"" "$prefix/velqor-$scheme.sh" ||
        fail "velqor-$scheme.sh does not start $program: $(grep ^exec "$prefix/velqor-$scheme.sh")"
    echo "   velqor-$scheme.sh: $(grep ^exec "$prefix/velqor-$scheme.sh")"
done
check_mimeapps "$root/dotfiles/mimeapps.list"
[ -L "$XDG_CONFIG_HOME/mimeapps.list" ] || fail "the link to mimeapps.list was replaced by a file"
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
    rm -f "$ut2003_log" "$ut2003_log.starts" "$ut_log" "$ut_log.starts"
    if [ "$1" = gio ]; then
        on_wine_host gio open "$2" >"$root/xdg-open.out" 2>&1 || echo "(gio open failed)" >>"$root/xdg-open.out"
    elif [ "$1" = generic ]; then
        # The generic mode splits the data folders at blanks: a name without one.
        ln -sfn "$XDG_DATA_HOME" "$root/data"
        XDG_DATA_HOME=$root/data on_wine_host xdg-open "$2" >"$root/xdg-open.out" 2>&1 || echo "(xdg-open failed)" >>"$root/xdg-open.out"
    else
        # exo-open never ends on a link that is no valid URI to it (a bare %,
        # a raw no-break space): it is ended after 10 s.
        local status=0
        on_wine_host env $(session_of "$1") $([ -n "${DISPLAY:-}" ] || echo QT_QPA_PLATFORM=offscreen) \
            timeout -k 1 10 xdg-open "$2" >"$root/xdg-open.out" 2>&1 || status=$?
        [ $status = 0 ] || echo "(xdg-open failed)" >>"$root/xdg-open.out"
        [ $status != 124 ] || echo "(xdg-open did not end)" >>"$root/xdg-open.out"
    fi
}
# Drive letters as Wine writes them: either case.
logged_any_case() { tr -d '\r' <"$1" | grep -qix "$2"; }

step "xdg-open ut2k3://127.0.0.1:7777/ (GNOME: gio open)"
open_link GNOME "ut2k3://127.0.0.1:7777/"
wait_log "$ut2003_log" || fail "UT2003.exe was not started: $(cat "$root/xdg-open.out")"
tr -d '\r' <"$ut2003_log" | sed 's/^/   /'
logged "$ut2003_log" 'arguments=127.0.0.1:7777' || fail "the game's arguments are not exactly 127.0.0.1:7777"
logged "$ut2003_log" 'show=2' || fail "the game was not started minimized"
logged_any_case "$ut2003_log" 'command=c:\\ut2003\\system\\UT2003.exe 127.0.0.1:7777' || fail "not started from the handler copy's folder"
# The loader writes the link into UT's command line as it is (in double
# quotes only when it holds a blank or a tab).
for mode in GNOME generic; do
    step "xdg-open unreal://127.0.0.1:7777/ ($mode)"
    open_link $mode "unreal://127.0.0.1:7777/"
    wait_log "$ut_log" || fail "unrealtournament.exe was not started: $(cat "$root/xdg-open.out")"
    logged "$ut_log" 'arguments=unreal://127.0.0.1:7777/' || fail "UT got $(grep arguments= "$ut_log")"
    echo "   $(tr -d '\r' <"$ut_log" | grep arguments=)"
done

step "links that name a canary variable, as Windows and shells would expand it: through GIO and the generic mode"
# unreal both ways to UT; ut2k3 through GIO to the handler copy, and in the
# generic mode as its version reads it.
# Each: the link, and as it reaches UT (what no URI holds as %XX).
canaries=(
  'unreal://%VELQOR_CANARY%:7777/?Name=%VELQOR_CANARY%' 'unreal://%VELQOR_CANARY%:7777/?Name=%VELQOR_CANARY%'
  'unreal://x/%1%*%~dp0%~1'                             'unreal://x/%1%*%~dp0%~1'
  'unreal://x/?n=$VELQOR_CANARY&m=${VELQOR_CANARY}`id`' 'unreal://x/?n=$VELQOR_CANARY&m=$%7BVELQOR_CANARY%7D%60id%60'
)
for ((i = 0; i < ${#canaries[@]}; i += 2)); do
    link=${canaries[i]}
    for mode in GNOME generic; do
        open_link $mode "$link"
        wait_log "$ut_log" || fail "unrealtournament.exe was not started for $link: $(cat "$root/xdg-open.out")"
        logged_exactly "$ut_log" "arguments=${canaries[i+1]}" || fail "UT got $(grep arguments= "$ut_log") for $link"
        echo "   $mode: $(tr -d '\r' <"$ut_log" | grep arguments=)"
    done
done
for link in 'ut2k3://%VELQOR_CANARY%:7777/?Name=%VELQOR_CANARY%' 'ut2k3://x/%1%*%~dp0%~1'; do
    open_link GNOME "$link"
    wait_log "$ut2003_log" || fail "UT2003.exe was not started for $link: $(cat "$root/xdg-open.out")"
    address=$(sed 's|^ut2k3://||; s|/||g' <<<"$link")
    logged_exactly "$ut2003_log" "arguments=$address" || fail "UT2003 got $(grep arguments= "$ut2003_log") for $link"
    echo "   GNOME: $(tr -d '\r' <"$ut2003_log" | grep arguments=)"
    open_link generic "$link"
    if [ "$generic_digit" = link ]; then
        wait_log "$ut2003_log" || fail "the generic mode did not start UT2003.exe for $link: $(cat "$root/xdg-open.out")"
        logged_exactly "$ut2003_log" "arguments=$address" || fail "generic: UT2003 got $(grep arguments= "$ut2003_log") for $link"
        echo "   generic: $(tr -d '\r' <"$ut2003_log" | grep arguments=)"
    else
        sleep 2
        [ -f "$ut2003_log" ] && fail "the generic mode started UT2003 for $link"
    fi
done

step "Wine's own entries beside Velqor's: Velqor's launcher still runs, and the link arrives as clicked"
plant_wine_protocol_entries "$apps" "$prefix" "$root/wine-entries"
# In the generic mode ut2k3 opens where its version opens it (above).
generic_ut2k3=()
[ "$generic_digit" = link ] &&
    generic_ut2k3=(generic 'ut2k3://127.0.0.1:7777/?Name=%HOME%' "$ut2003_log" '127.0.0.1:7777?Name=%HOME%')
rows=(
  gio     'ut2k3://127.0.0.1:7777/?Name=%HOME%'   "$ut2003_log" '127.0.0.1:7777?Name=%HOME%'
  GNOME   'ut2k3://127.0.0.1:7777/?Name=%HOME%'   "$ut2003_log" '127.0.0.1:7777?Name=%HOME%'
  gio     'unreal://127.0.0.1:7778/?Name=%HOME%'  "$ut_log"     'unreal://127.0.0.1:7778/?Name=%HOME%'
  GNOME   'unreal://127.0.0.1:7778/?Name=%HOME%'  "$ut_log"     'unreal://127.0.0.1:7778/?Name=%HOME%'
  generic 'unreal://127.0.0.1:7778/?Name=%HOME%'  "$ut_log"     'unreal://127.0.0.1:7778/?Name=%HOME%'
  "${generic_ut2k3[@]}"
)
for ((i = 0; i < ${#rows[@]}; i += 4)); do
    mode=${rows[i]} link=${rows[i+1]} log=${rows[i+2]} address=${rows[i+3]}
    PATH="$root/wine-entries:$PATH" open_link "$mode" "$link"
    wait_log "$log" || fail "$mode, $link: the game was not started: $(cat "$root/xdg-open.out")" \
        "$(sed 's/^/Wine'"'"'s own entry ran: /' "$root/wine-entries/ran" 2>/dev/null)"
    logged_exactly "$log" "arguments=$address" || fail "$mode, $link: the game got $(grep arguments= "$log")"
    [ ! -e "$root/wine-entries/ran" ] || fail "$mode, $link: Wine's own entry ran: $(cat "$root/wine-entries/ran")"
    [ "$(grep -c start "$log.starts")" = 1 ] || fail "$mode, $link: the game was started $(grep -c start "$log.starts") times"
    echo "   $mode: $(tr -d '\r' <"$log" | grep arguments=)"
done
rm "$apps"/wine-protocol-*.desktop
update-desktop-database "$apps"

# hostile_road WHAT OPEN...: the table of the fault tests, each link handed
# to OPEN (a command, the link after it): the game must start with nothing
# but an address, or not at all.
hostile_road() {
    local what=$1 name link expected outcome got right web
    shift
    for ((i = 0; i < ${#links[@]}; i += 3)); do
        name=${links[i]} link=${links[i+1]} expected=$(desktop_expected "${links[i]}" "${links[i+2]}")
        check_begin "$what, hostile link: $name"
        rm -f "$ut2003_log" "$ut2003_log.starts"
        [ -n "${recorders:-}" ] && rm -f "$recorders/web.got"
        "$@" "$link"
        if grep -qF "(xdg-open did not end)" "$root/xdg-open.out" 2>/dev/null && [ ! -f "$ut2003_log" ]; then
            echo "   not started; the desktop's opener did not end, and was ended after 10 s"
            check_end
            continue
        fi
        # The end of each road: the game's log, or the handler's box for a link
        # without a valid address, or a web browser started by the desktop;
        # none within 6 s (times the wait scale), the desktop gave up.
        outcome="not started"
        for _ in $(seq "$(tries 30)"); do
            if [ -f "$ut2003_log" ]; then outcome=started; break; fi
            if box=$(window_titled velqor); then
                [ -z "$shot" ] && { sleep 0.3; import -window "$box" -strip "$shots/wine-desktop-hostile-link.png"; shot=1; }
                close_window "$box"; title_gone velqor || fail "[$name] the handler's box did not close"
                outcome="refused by the handler"
                sleep 0.5  # nothing started after the box either
                [ -f "$ut2003_log" ] && outcome=started
                break
            fi
            if [ -n "${recorders:-}" ] && web=$(web_got); then
                outcome="not started; the desktop handed it to the web browser as ${web:0:60}"
                break
            fi
            sleep 0.2
        done
        if [ "$outcome" != started ]; then
            echo "   $outcome"
            check_end
            continue
        fi
        # The game writes its command line in the ANSI code page.
        got=$(tr -d '\r' <"$ut2003_log" | sed -n 's/^arguments=//p' | iconv -f WINDOWS-1252 -t UTF-8)
        right=0
        logged "$ut2003_log" 'show=2' && right=1
        judge_start "$expected" "$got" $right "the game started"
        check_end
    done
}

step "hostile links through xdg-open (GIO), the table of the fault tests"
read_links "$hostile"
shot=
hostile_road GNOME open_link GNOME

# The KDE, Xfce and portal roads need their programs where Wine runs: not in
# the 32-bit root, which holds none of them.
if ! on_wine_host sh -c 'command -v kde-open5 && command -v exo-open && [ -x /usr/libexec/xdg-desktop-portal ]' >/dev/null; then
    check_begin "the KDE, Xfce and portal roads"
    skip "kde-open5, exo-open or xdg-desktop-portal is not where Wine runs"
    test_done "patch under Wine, desktop entries, mimeapps.list, xdg-open to both games, hostile links"
    exit 0
fi

# road_start DESKTOP LINK GAME ADDRESS WHAT: after LINK was handed on, the game
# must start once with exactly ADDRESS.
road_start() {
    local log=$ut2003_log
    [ "$3" = UT ] && log=$ut_log
    wait_log "$log" || fail "$5: the game was not started: $(cat "$root/xdg-open.out" 2>/dev/null)"
    sleep 0.3
    logged_exactly "$log" "arguments=$4" || fail "$5: the game got $(tr -d '\r' <"$log" | grep arguments=), expected arguments=$4"
    [ "$(grep -c start "$log.starts")" = 1 ] || fail "$5: the game was started $(grep -c start "$log.starts") times"
    [ "$3" = UT ] || logged "$log" 'show=2' || fail "$5: UT2003 was not started minimized"
    echo "   the game got $(tr -d '\r' <"$log" | sed -n 's/^arguments=//p')"
}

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
        open_link $desktop "$handed"
        road_start $desktop "$handed" $game "$address" "$desktop, $link"
    done
done
for desktop in KDE XFCE; do
    step "hostile links through xdg-open ($desktop: $(opener_of $desktop)), as for GNOME"
    if [ $desktop = XFCE ]; then
        # As a browser hands them on.
        xfce_open() { open_link XFCE "$(browser_form "$1")"; }
        hostile_road XFCE xfce_open
    else
        hostile_road KDE open_link KDE
    fi
done

step "a second patch, without update-desktop-database: Velqor writes the desktop database itself"
if [ "$(id -u)" = 0 ]; then
    rm -f "$apps/mimeinfo.cache"
    : > "$root/nothing"
    # Wine, in a mount namespace where an empty file lies over the tool.
    cat > "$root/wine-without-the-tool" <<WINE
#!/bin/sh
exec unshare --mount --propagation private sh -c 'for t in /usr/bin/update-desktop-database /usr/local/bin/update-desktop-database; do [ ! -e "\$t" ] || mount --bind "$root/nothing" "\$t"; done; exec "\$@"' sh "$wine" "\$@"
WINE
    chmod +x "$root/wine-without-the-tool"
    wine_itself=$wine wine=$root/wine-without-the-tool
    start_velqor
    patch_and_read wine-desktop-well-done-without-the-tool.png
    close_velqor
    wine=$wine_itself
    [ "$(cat "$apps/mimeinfo.cache")" = $'[MIME Cache]\nx-scheme-handler/unreal=velqor-unreal.desktop;\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;' ] ||
        fail "mimeinfo.cache: $(cat "$apps/mimeinfo.cache")"
    sed 's/^/   /' "$apps/mimeinfo.cache"
else
    check_begin "a second patch, without update-desktop-database"
    skip "hiding update-desktop-database needs root; the portal reads the database that the tool wrote"
fi

portal_link() { rm -f "$root/xdg-open.out"; portal_open_as_sandboxed "$root/sandbox" "$1" >"$root/portal.out"; }
for desktop in GNOME KDE; do
    backend=gtk
    [ $desktop = KDE ] && backend=kde
    step "the desktop portal (xdg-desktop-portal, its $backend backend) on a $desktop session, called as a sandboxed app"
    end_session_bus
    export $(session_of $desktop)
    start_session_bus "$root/bus-$desktop"
    for ((i = 0; i < ${#road_links[@]}; i += 5)); do
        link=${road_links[i]} game=${road_links[i+1]} address=${road_links[i+2]}
        rm -f "$ut2003_log" "$ut2003_log.starts" "$ut_log" "$ut_log.starts"
        portal_link "$link"
        grep -q '^(objectpath ' "$root/portal.out" || fail "OpenURI answered: $(cat "$root/portal.out")"
        road_start portal "$link" $game "$address" "portal, $link"
    done
    hostile_road "the portal on $desktop" portal_link
    unset XDG_CURRENT_DESKTOP KDE_SESSION_VERSION KDE_FULL_SESSION
done
end_session_bus
test_done "patch under Wine, desktop entries, mimeapps.list, xdg-open to both games on GNOME, KDE and Xfce, the portal, hostile links"
