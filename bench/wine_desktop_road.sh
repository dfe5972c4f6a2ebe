#!/usr/bin/env bash
# The Wine desktop road: from xdg-open with a ut2k3 link (GNOME's road, gio
# open) until the fake UT2003.exe has logged its start, through the desktop
# entry and launcher that a real patch writes under Wine (a click on
# "!!! Patch !!!"; the launcher has the Wine loader start the handler copy,
# which starts the game), against the floor: the same road to a scheme whose
# desktop entry has the loader start the game directly. With Wine running
# (warm: its server kept between rounds) and not running (cold: its server
# ended before each round). Prints a table of two rows, in tools/bench's form.
#
#   wine_desktop_road.sh WINDOWS_BIN_DIR     (velqor.exe and fake_game.exe)
#
# Needs DISPLAY (tools/with-display). The prefix, home and XDG folders are
# throwaway ones under build/, removed at the end. VELQOR_BENCH_WINE_ROUNDS
# sets the warm rounds (20); cold rounds are a third of them, at least 5.
set -euo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
rounds=${VELQOR_BENCH_WINE_ROUNDS:-20}
cold_rounds=$(( rounds / 3 > 5 ? rounds / 3 : 5 ))
[ -n "${DISPLAY:-}" ] || { echo "wine_desktop_road.sh: DISPLAY is not set (tools/with-display)" >&2; exit 2; }

wineserver=/usr/lib/wine/wineserver64
mkdir -p "$top/build"
root=$(mktemp -d "$top/build/wine-road-XXXXXX")
export WINEPREFIX=$root/prefix WINELOADER=/usr/lib/wine/wine64 WINEDEBUG=-all
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
unset VELQOR_WINE VELQOR_WINE_HOST VELQOR_WINE_WAIT_SCALE VELQOR_PROBE_LOG
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION BROWSER
velqor_pid=
# The folder that Debian's wineserver makes under $TMPDIR (or /tmp) goes too;
# the prefix's file "wineserver" holds its name.
cleanup() {
    set +e  # to the end, whatever is already gone
    [ -n "$velqor_pid" ] && kill "$velqor_pid" 2>/dev/null
    "$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null
    local server_tmp
    server_tmp=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || true
    [[ "$server_tmp" =~ ^wine-[A-Za-z0-9]+$ ]] && rm -rf "${TMPDIR:-/tmp}/$server_tmp"
    rm -rf "$root"
}
mkdir -p "$HOME" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
# The tests' helpers for Wine (and its DLL overrides, tools/wine-env.sh).
source "$top/tests/lib/wine.sh"
at_exit cleanup
fail() { echo "wine_desktop_road.sh: $*" >&2; exit 1; }

# A prefix as the tests make it: Wine's fonts, captions drawn by Wine.
"$WINELOADER" wineboot -i >/dev/null 2>&1
"$wineserver" -w
ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
"$wineserver" -p
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null

# The real patch: both games installed, velqor.exe started and its button
# clicked; it registers ut2k3 with the desktop.
fake_installs "$bin/velqor.exe" "$bin/fake_game.exe"
start_velqor
patch_and_read
close_velqor
velqor_pid=
apps=$XDG_DATA_HOME/applications
[ -f "$apps/velqor-ut2k3.desktop" ] || fail "the patch wrote no desktop entry for ut2k3"
[ -f "$WINEPREFIX/velqor-ut2k3.sh" ] || fail "the patch wrote no launcher for ut2k3"
system=$drive_c/ut2003/system

# The floor's entry beside it, written the same way, and the desktop database
# refreshed for both (the patch's own refresh runs on by itself).
cat > "$apps/velqor-floor.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=floor
Exec=env WINEPREFIX=$WINEPREFIX WINELOADER=$WINELOADER $WINELOADER $system/UT2003.exe %u
MimeType=x-scheme-handler/velqorfloor;
NoDisplay=true
ENTRY
printf 'x-scheme-handler/velqorfloor=velqor-floor.desktop;\n' >> "$XDG_CONFIG_HOME/mimeapps.list"
sleep 1
update-desktop-database "$apps"
"$wineserver" -k; "$wineserver" -w

# One road: sets took to the microseconds from xdg-open to the game's log,
# after checking what the game was given.
log=$system/launch.log
# Waits of 2 ms on a FIFO that no one writes: no process started per wait.
mkfifo "$root/tick"
exec 9<>"$root/tick"
road() {  # road LINK ARGUMENTS
    rm -f "$log"
    local start end
    start=$(date +%s%N)
    XDG_CURRENT_DESKTOP=GNOME xdg-open "$1" >"$root/xdg-open.out" 2>&1 &
    for _ in $(seq 10000); do [ -f "$log" ] && break; read -r -t 0.002 -u 9 || true; done
    end=$(date +%s%N)
    wait $! || true
    [ -f "$log" ] || fail "no start of the game for $1: $(cat "$root/xdg-open.out")"
    tr -d '\r' <"$log" | grep -qxF "arguments=$2" || fail "the game got $(grep arguments= "$log") for $1"
    took=$(( (end - start) / 1000 ))
}
# Before the next round, the processes of this one end (the handler and the
# game end at once; a second is ample).
settle() { sleep 1; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'; }
# The quartiles, in ms: how much the rounds spread.
quartiles() { sort -n | awk '{ v[NR] = $1 } END {
    printf "%.0f / %.0f / %.0f", v[int((NR + 3) / 4)] / 1000, v[int((NR + 1) / 2)] / 1000, v[int((3 * NR + 3) / 4)] / 1000 }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
row() {  # row WHAT VELQOR FLOOR GOAL
    awk -v what="$1" -v v="$2" -v f="$3" -v goal="$4" 'BEGIN {
        r = v / f
        printf "| %-36s | %9.1f ms | %9.1f ms | %5.2f | %4.1f | %-4s |\n", what, v, f, r, goal, r <= goal ? "met" : "MISS" }'
}
velqor_link=ut2k3://127.0.0.1:7777/ floor_link=velqorfloor://127.0.0.1:7777/

# A round: both roads, which goes first changing from round to round.
# round PHASE NUMBER: appends to PHASE_velqor and PHASE_floor.
round() {
    local -n velqor_times=$1_velqor floor_times=$1_floor
    local side
    for side in $(( $2 % 2 )) $(( 1 - $2 % 2 )); do
        if [ $side = 0 ]; then
            road "$velqor_link" 127.0.0.1:7777; velqor_times+=("$took")
        else
            road "$floor_link" "$floor_link"; floor_times+=("$took")
        fi
        settle
        if [ "$1" = cold ]; then "$wineserver" -k; "$wineserver" -w; fi
    done
}
load_before=$(load)

# Warm: one server for all rounds, after a round to warm up.
"$wineserver" -p
warmup_velqor=() warmup_floor=()
round warmup 0
warm_velqor=() warm_floor=()
for ((i = 0; i < rounds; ++i)); do round warm $i; done
"$wineserver" -k; "$wineserver" -w

# Cold: the server ended before each road, so the road starts Wine.
cold_velqor=() cold_floor=()
for ((i = 0; i < cold_rounds; ++i)); do round cold $i; done

printf '| %-36s | %12s | %12s | %5s | %4s | %-4s |\n' "Wine desktop road (xdg-open to game)" velqor floor ratio goal ""
printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..38})" "$(printf -- '-%.0s' {1..14})" \
    "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..7})" "$(printf -- '-%.0s' {1..6})" "$(printf -- '-%.0s' {1..6})"
row "warm, median of $rounds" "$(printf '%s\n' "${warm_velqor[@]}" | median)" \
    "$(printf '%s\n' "${warm_floor[@]}" | median)" 1.5
row "cold, median of $cold_rounds" "$(printf '%s\n' "${cold_velqor[@]}" | median)" \
    "$(printf '%s\n' "${cold_floor[@]}" | median)" 1.3
for phase in warm cold; do
    declare -n velqor_times=${phase}_velqor floor_times=${phase}_floor
    echo "$phase quartiles (ms): velqor $(printf '%s\n' "${velqor_times[@]}" | quartiles)," \
        "floor $(printf '%s\n' "${floor_times[@]}" | quartiles)"
    unset -n velqor_times floor_times
done
echo "load average (1, 5, 15 min): $load_before before the rounds, $(load) after"
