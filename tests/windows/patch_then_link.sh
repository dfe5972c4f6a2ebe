#!/usr/bin/env bash
# End to end under Wine: velqor.exe patches a machine with both games for real
# (the button is clicked with the mouse), then a ut2k3 link opened through
# Wine's own shell reaches the game through the handler copy.
#
#   patch_then_link.sh VELQOR_EXE FAKE_GAME_EXE SCREENSHOT_FOLDER
#
# Expects WINEPREFIX (a prefix with Managed=N for the X11 driver), a running
# wineserver for it, and DISPLAY. Exits non-zero on the first failure.
set -euo pipefail
velqor_exe=$1
fake_game=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
wine="$here/../../tools/wine64-run"
drive_c="$WINEPREFIX/drive_c"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# The visible X window with exactly this title, letter case included (xdotool
# matches without regard to case: "velqor" would find "Velqor" too).
window_titled() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    return 1
}

# Waits up to 20 s for the window to appear, or to be gone.
find_window() {
    for _ in $(seq 100); do
        window_titled "$1" && return 0
        sleep 0.2
    done
    return 1
}

gone() {
    for _ in $(seq 100); do
        window_titled "$1" >/dev/null || return 0
        sleep 0.2
    done
    return 1
}

# Clicks a point of a window's client area given in twips (15 to a pixel
# here). Wine draws the frame itself: the client area is centred across and
# sits at the bottom.
click_twips() {
    local window=$1 client_width=$2 client_height=$3 x=$4 y=$5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local left=$(((WIDTH - client_width) / 2))
    local top=$((HEIGHT - client_height - left))
    xdotool mousemove --window "$window" $((left + x / 15)) $((top + y / 15)) click 1
}

# Alt+F4 with the pointer on the window: the keys go where the pointer is.
close_window() {
    xdotool mousemove --window "$1" 10 10
    xdotool key alt+F4
}

# The data of a registry value as `reg query` prints it ("" for the default).
reg_value() {
    local key=$1 name=$2 out
    if [ -z "$name" ]; then
        out=$("$wine" reg query "$key" /ve 2>/dev/null | tr -d '\r') || return 1
    else
        out=$("$wine" reg query "$key" /v "$name" 2>/dev/null | tr -d '\r') || return 1
    fi
    # "    <name>    REG_SZ    <data>"
    printf '%s\n' "$out" | sed -n 's/^    .*    REG_SZ    \(.*\)$/\1/p; s/^    .*    REG_SZ$//p' | head -n1
    printf '%s\n' "$out" | grep -q "REG_SZ" || return 1
}

expect_value() {
    local key=$1 name=$2 expected=$3 actual
    actual=$(reg_value "$key" "$name") || fail "$key [$name] is missing"
    [ "$actual" = "$expected" ] || fail "$key [$name] is '$actual', expected '$expected'"
    echo "   $key [${name:-default}] = $actual"
}

step "fake installs of both games, velqor.exe elsewhere, the unreal scheme of the last game installed"
rm -rf "$drive_c/unrealtournament" "$drive_c/ut2003" "$drive_c/velqor"
mkdir -p "$drive_c/unrealtournament/system" "$drive_c/ut2003/system" "$drive_c/velqor"
cp "$fake_game" "$drive_c/unrealtournament/system/unrealtournament.exe"
cp "$fake_game" "$drive_c/ut2003/system/UT2003.exe"
cp "$velqor_exe" "$drive_c/velqor/velqor.exe"
"$wine" reg delete 'HKCR\ut2k3' /f >/dev/null 2>&1 || true
"$wine" reg delete 'HKCR\unreal' /f >/dev/null 2>&1 || true
"$wine" reg add 'HKCR\unreal' /ve /d 'URL:Unreal Protocol' /f >/dev/null
"$wine" reg add 'HKCR\unreal\Shell\open\command' /ve /d 'C:\ut2003\System\UT2003.exe "%1"' /f >/dev/null

step "start velqor.exe"
"$wine" 'C:\velqor\velqor.exe' >/dev/null 2>&1 &
velqor_pid=$!
trap 'kill "$velqor_pid" 2>/dev/null || true' EXIT
main=$(find_window Velqor) || fail "the main window did not open"

step "click !!! Patch !!!"
click_twips "$main" 312 223 $((3240 + 1215 / 2)) $((2880 + 375 / 2))
box=$(find_window velqor) || fail "no message box after the patch"
close_window "$box"
gone velqor || fail "the message box did not close"

step "screenshots of both windows"
sleep 0.5
import -window "$main" -strip "$shots/wine-main-window.png"
click_twips "$main" 312 223 $((120 + 1215 / 2)) $((2880 + 375 / 2))
info=$(find_window Information) || fail "Info did not open the information window"
sleep 0.5
import -window "$info" -strip "$shots/wine-info-window.png"
close_window "$info"
gone Information || fail "the information window did not close"
close_window "$main"
for _ in $(seq 100); do kill -0 "$velqor_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$velqor_pid" 2>/dev/null && fail "velqor.exe still runs after its last window closed"
wait "$velqor_pid" || fail "velqor.exe ended with status $?"

step "the registry, as wine reg query shows it"
expect_value 'HKCR\unreal' '' 'URL:Unreal Tournament Protocol'
expect_value 'HKCR\unreal' 'URL Protocol' ''
expect_value 'HKCR\unreal\shell' '' 'open'
expect_value 'HKCR\unreal\DefaultIcon' '' 'c:\unrealtournament\help\Unreal.ico'
expect_value 'HKCR\unreal\Shell\open' '' '&Play this UT level'
expect_value 'HKCR\unreal\Shell\open\command' '' 'c:\unrealtournament\System\unrealtournament.exe "%1"'
expect_value 'HKCR\ut2k3' '' 'URL:Unreal Tournament 2003 Protocol'
expect_value 'HKCR\ut2k3' 'URL Protocol' ''
expect_value 'HKCR\ut2k3\DefaultIcon' '' 'c:\ut2003\help\Unreal.ico'
expect_value 'HKCR\ut2k3\Shell' '' 'Open'
expect_value 'HKCR\ut2k3\Shell\open' '' '&Play this UT2003 level'
expect_value 'HKCR\ut2k3\Shell\open\command' '' 'c:\ut2003\system\velqor.exe "%1"'

step "the handler copy"
cmp "$velqor_exe" "$drive_c/ut2003/system/velqor.exe" || fail "the handler copy differs from velqor.exe"

step "open ut2k3://127.0.0.1:7777/ through Wine's shell"
log="$drive_c/ut2003/system/launch.log"
rm -f "$log"
env -u VELQOR_PROBE_LOG "$wine" start 'ut2k3://127.0.0.1:7777/' || fail "wine start failed"
for _ in $(seq 100); do [ -f "$log" ] && break; sleep 0.2; done
[ -f "$log" ] || fail "UT2003.exe was not started"
tr -d '\r' <"$log" | sed 's/^/   /'
grep -qx 'arguments=127.0.0.1:7777' "$log" || fail "the game's arguments are not exactly 127.0.0.1:7777"
grep -qx 'show=2' "$log" || fail "the game was not started minimized (wShowWindow 2)"
grep -qix 'command=c:\\ut2003\\system\\UT2003.exe 127.0.0.1:7777' "$log" ||
    fail "the game was not started from the handler copy's folder"
echo "PASS: patch, registry, handler copy and link through the shell"
