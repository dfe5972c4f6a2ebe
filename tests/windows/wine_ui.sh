# What the end-to-end tests under Wine share: the Wine command, fake installs,
# finding, clicking and closing windows, and reading the registry. Sourced;
# expects WINEPREFIX.
#
# Which Wine: VELQOR_WINE runs a Windows program (default tools/wine64-run,
# the host's 64-bit Wine; tools/wine32-run is the Wine of build/x86-root that
# runs the shipped 32-bit velqor.exe), and VELQOR_WINE_HOST a Linux command on
# the system where that Wine is installed (default: here; tools/x86-run for
# build/x86-root). The X display, /tmp and this checkout are the same on both.

wine=${VELQOR_WINE:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)/wine64-run"}
# on_wine_host COMMAND...: runs a Linux command beside Wine, such as xdg-open,
# whose desktop entries start Wine.
on_wine_host() { ${VELQOR_WINE_HOST:+"$VELQOR_WINE_HOST"} "$@"; }
# tries N: how many tries of 0.2 s a wait makes, N times VELQOR_WINE_WAIT_SCALE
# (1 unless given): an emulated Wine takes seconds to start a program.
tries() { echo $(($1 * ${VELQOR_WINE_WAIT_SCALE:-1})); }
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

# Waits for the window to appear (TRIES of 0.2 s, 20 s unless given), or to be gone.
find_window() {  # find_window TITLE [TRIES]
    for _ in $(seq "$(tries "${2:-100}")"); do
        window_titled "$1" && return 0
        sleep 0.2
    done
    return 1
}

gone() {
    for _ in $(seq "$(tries 100)"); do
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

# The folder under c:\ that velqor.exe is started from; a script may choose
# another before fake_installs.
velqor_folder=${velqor_folder:-velqor}

# Both games installed as fake copies (FAKE_GAME_EXE) in c:\unrealtournament and
# c:\ut2003, VELQOR_EXE in c:\$velqor_folder, no ut2k3 scheme, and the unreal
# scheme as the last game installed left it: pointing at UT2003.
fake_installs() {  # fake_installs VELQOR_EXE FAKE_GAME_EXE
    rm -rf "$drive_c/unrealtournament" "$drive_c/ut2003" "$drive_c/$velqor_folder"
    mkdir -p "$drive_c/unrealtournament/system" "$drive_c/ut2003/system" "$drive_c/$velqor_folder"
    cp "$2" "$drive_c/unrealtournament/system/unrealtournament.exe"
    cp "$2" "$drive_c/ut2003/system/UT2003.exe"
    cp "$1" "$drive_c/$velqor_folder/velqor.exe"
    "$wine" reg delete 'HKCR\ut2k3' /f >/dev/null 2>&1 || true
    "$wine" reg delete 'HKCR\unreal' /f >/dev/null 2>&1 || true
    "$wine" reg add 'HKCR\unreal' /ve /d 'URL:Unreal Protocol' /f >/dev/null
    "$wine" reg add 'HKCR\unreal' /v 'URL Protocol' /d '' /f >/dev/null
    "$wine" reg add 'HKCR\unreal\Shell\open\command' /ve /d 'C:\ut2003\System\UT2003.exe "%1"' /f >/dev/null
}

# Starts c:\$velqor_folder\velqor.exe in the background as $velqor_pid and
# sets $main to its main window. Waits for the window while the program runs
# (up to two minutes, scaled: a busy machine takes its time over a long
# registry value); a program that ended first fails with its status and what
# Wine said.
start_velqor() {
    local output="$WINEPREFIX/velqor-output.txt" status
    "$wine" "C:\\$velqor_folder\\velqor.exe" >"$output" 2>&1 &
    velqor_pid=$!
    for _ in $(seq "$(tries 600)"); do
        main=$(window_titled Velqor) && return 0
        if ! kill -0 "$velqor_pid" 2>/dev/null; then
            status=0
            wait "$velqor_pid" || status=$?
            fail "velqor.exe ended with status $status before its main window opened: $(tr -d '\r' <"$output")"
        fi
        sleep 0.2
    done
    fail "the main window did not open within $(($(tries 600) / 5)) s; velqor.exe still runs"
}

# Clicks "!!! Patch !!!" (3240,2880 twips, 1215 x 375) and sets $box to the
# message box that answers.
click_patch() {
    click_twips "$main" 312 223 $((3240 + 1215 / 2)) $((2880 + 375 / 2))
    box=$(find_window velqor) || fail "no message box after the patch"
}

# Closes the main window: velqor.exe must end with it, with status 0.
close_velqor() {
    close_window "$main"
    for _ in $(seq "$(tries 100)"); do kill -0 "$velqor_pid" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$velqor_pid" 2>/dev/null && fail "velqor.exe still runs after its last window closed"
    wait "$velqor_pid" || fail "velqor.exe ended with status $?"
}

# The fake game's log (tests/windows/fake_game.cpp): waiting for it, and its lines.
wait_log() { for _ in $(seq "$(tries 100)"); do [ -f "$1" ] && return 0; sleep 0.2; done; return 1; }
logged() { tr -d '\r' <"$1" | grep -qx "$2"; }
logged_exactly() { tr -d '\r' <"$1" | grep -qxF -- "$2"; }

# Opens the link through Wine's own shell, as a click would, and waits for the
# fake game to write LOG; prints what it logged.
shell_open_link() {  # shell_open_link LINK LOG
    rm -f "$2"
    env -u VELQOR_PROBE_LOG "$wine" start "$1" || fail "wine start failed"
    for _ in $(seq "$(tries 100)"); do [ -f "$2" ] && break; sleep 0.2; done
    [ -f "$2" ] || fail "UT2003.exe was not started"
    tr -d '\r' <"$2" | sed 's/^/   /'
}
