#!/usr/bin/env bash
# The Wine desktop road: from xdg-open with a ut2k3 link (GNOME's road, gio
# open) until the fake UT2003.exe has logged its start, through the desktop
# entry and launcher that velqor.exe writes under Wine (the handler copy
# started directly by the Wine loader, which then starts the game), against
# the floor of the same road to a scheme whose desktop entry starts the game
# directly. With Wine running (warm: its server kept) and not running (cold:
# its server ended before each round). Prints two rows of tools/bench's table.
#   wine_desktop_road.sh WINDOWS_BIN_DIR   (velqor.exe, fake_game.exe, velqor-wine-probe.exe)
# VELQOR_BENCH_WINE_ROUNDS sets the warm rounds (20); cold rounds are a third.
set -euo pipefail
bin=$(realpath "$1")
rounds=${VELQOR_BENCH_WINE_ROUNDS:-20}
cold_rounds=$(( rounds / 3 > 5 ? rounds / 3 : 5 ))
wineserver=/usr/lib/wine/wineserver64
root=$(mktemp -d /tmp/velqor-bench-wine-XXXXXX)
export WINEPREFIX=$root/prefix WINELOADER=/usr/lib/wine/wine64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
unset DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION BROWSER
cleanup() {
    "$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null
    local server_tmp
    server_tmp=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || true
    [[ "$server_tmp" =~ ^wine-[A-Za-z0-9]+$ ]] && rm -rf "${TMPDIR:-/tmp}/$server_tmp"
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$HOME" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"

# A prefix with the game and the handler copy, the entry and launcher as the
# patch writes them, and the floor's entry beside them.
"$WINELOADER" wineboot -i >/dev/null 2>&1
"$wineserver" -w
system=$WINEPREFIX/drive_c/ut2003/system
mkdir -p "$system"
cp "$bin/fake_game.exe" "$system/UT2003.exe"
cp "$bin/velqor.exe" "$system/velqor.exe"
note=$("$WINELOADER" "$bin/velqor-wine-probe.exe" desktop ut2k3 'c:\ut2003\system\velqor.exe' | tr -d '\r')
[ -z "$note" ] || { echo "wine_desktop_road.sh: $note" >&2; exit 1; }
cat > "$XDG_DATA_HOME/applications/velqor-floor.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=floor
Exec=env WINEPREFIX=$WINEPREFIX WINELOADER=$WINELOADER $WINELOADER $system/UT2003.exe %u
MimeType=x-scheme-handler/velqorfloor;
NoDisplay=true
ENTRY
printf 'x-scheme-handler/velqorfloor=velqor-floor.desktop;\n' >> "$XDG_CONFIG_HOME/mimeapps.list"
"$wineserver" -k; "$wineserver" -w

# One road: milliseconds from xdg-open to the game's log.
log=$system/launch.log
road() {  # road LINK
    rm -f "$log"
    local start end
    start=$(date +%s%N)
    XDG_CURRENT_DESKTOP=GNOME xdg-open "$1" >/dev/null 2>&1 &
    for _ in $(seq 10000); do [ -f "$log" ] && break; sleep 0.002; done
    end=$(date +%s%N)
    wait
    [ -f "$log" ] || { echo "wine_desktop_road.sh: no start of the game for $1" >&2; exit 1; }
    sleep 0.3  # the processes of the road end
    echo $(( (end - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] / 1000 }'; }
row() {  # row WHAT VELQOR FLOOR GOAL
    awk -v what="$1" -v v="$2" -v f="$3" -v goal="$4" 'BEGIN {
        r = v / f
        printf "| %-36s | %9.2f ms | %9.2f ms | %5.2f | %4.1f | %-4s |\n", what, v, f, r, goal, r <= goal ? "met" : "MISS" }'
}
velqor_link='ut2k3://127.0.0.1:7777/' floor_link='velqorfloor://127.0.0.1:7777/'

# Warm: one server for all rounds, after a round of each to warm up.
"$wineserver" -p
road "$velqor_link" >/dev/null; road "$floor_link" >/dev/null
warm_velqor=() warm_floor=()
for ((i = 0; i < rounds; ++i)); do
    warm_velqor+=("$(road "$velqor_link")")
    warm_floor+=("$(road "$floor_link")")
done
"$wineserver" -k; "$wineserver" -w

# Cold: the server ended before each round, so the road starts Wine.
cold_velqor=() cold_floor=()
for ((i = 0; i < cold_rounds; ++i)); do
    cold_velqor+=("$(road "$velqor_link")"); "$wineserver" -k; "$wineserver" -w
    cold_floor+=("$(road "$floor_link")"); "$wineserver" -k; "$wineserver" -w
done

row "Wine desktop road, warm (to game)" "$(printf '%s\n' "${warm_velqor[@]}" | median)" \
    "$(printf '%s\n' "${warm_floor[@]}" | median)" 1.5
row "Wine desktop road, cold (to game)" "$(printf '%s\n' "${cold_velqor[@]}" | median)" \
    "$(printf '%s\n' "${cold_floor[@]}" | median)" 1.3
