# What the tests under Wine share: the Wine command, fake installs, finding,
# clicking and closing windows, and reading the registry. Sourced after
# test-lib.sh (it sources that itself when it was not); expects WINEPREFIX,
# a running wineserver for it (the fixture wine_prefix) and, for windows,
# DISPLAY.
#
# Which Wine: VELQOR_WINE runs a Windows program (default tools/wine64-run,
# the host's 64-bit Wine; tools/wine32-run is the Wine of build/x86-root that
# runs the shipped 32-bit velqor.exe), and VELQOR_WINE_HOST a Linux command on
# the system where that Wine is installed (default: here; tools/x86-run for
# build/x86-root). The X display, /tmp and this checkout are the same on both.
# The build's CTest sets both (tests/cmake/test_environment.cmake.in).
[ -n "${test_lib:-}" ] || source "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"

wine=${VELQOR_WINE:-"$(cd "$test_lib/../../tools" && pwd)/wine64-run"}
# Wine's DLL overrides, also for the Wine that a desktop entry starts.
source "$test_lib/../../tools/wine-env.sh"
# wineserver ARGS...: the prefix's server (-k ends it, -w waits for its end,
# -p keeps one running).
wineserver() { "$wine" wineserver "$@"; }
# on_wine_host COMMAND...: runs a Linux command beside Wine, such as xdg-open,
# whose desktop entries start Wine.
on_wine_host() { ${VELQOR_WINE_HOST:+"$VELQOR_WINE_HOST"} "$@"; }
# tries N: how many tries of 0.2 s a wait makes, N times VELQOR_WINE_WAIT_SCALE.
tries() { echo $(($1 * ${VELQOR_WINE_WAIT_SCALE:-1})); }
drive_c="$WINEPREFIX/drive_c"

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
title_gone() {  # title_gone TITLE
    for _ in $(seq "$(tries 100)"); do
        window_titled "$1" >/dev/null || return 0
        sleep 0.2
    done
    return 1
}

# Wine draws the frame itself: the client area is centred across and sits at
# the bottom.
client_origin() {
    local width height
    read -r width height < <(control_size client)
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local left=$(((WIDTH - width) / 2))
    echo "$left $((HEIGHT - height - left))"
}

# Alt+F4 with the pointer on the window: the keys go where the pointer is.
close_window() {
    xdotool mousemove --window "$1" 10 10
    xdotool key alt+F4
}

# Replaces the text of a box of the main window, then types.
type_into() {  # type_into CONTROL TEXT
    click_control "$main" "$1"
    xdotool key End shift+Home BackSpace
    xdotool type --delay 20 "$2"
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

expect_value() {  # expect_value KEY NAME DATA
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

# Starts c:\$velqor_folder\velqor.exe in the background as $velqor_pid (ended
# when the script ends) and sets $main to its main window. Waits for the
# window while the program runs (up to two minutes, scaled: a busy machine
# takes its time over a long registry value); a program that ended first
# fails with its status and what Wine said.
start_velqor() {
    local output="$WINEPREFIX/velqor-output.txt" status
    "$wine" "C:\\$velqor_folder\\velqor.exe" >"$output" 2>&1 &
    velqor_pid=$!
    started_in_background "$velqor_pid"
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

# Clicks "!!! Patch !!!" and sets $box to the message box that answers.
click_patch() {
    click_control "$main" make
    box=$(find_window velqor) || fail "no message box after the patch"
}

# Waits for the message box ($box), leaves a screenshot SHOT of it in $shots
# when given, and closes it.
read_box() {  # read_box [SHOT]
    box=$(find_window velqor) || fail "no message box after the patch"
    if [ -n "${1:-}" ]; then sleep 0.5; import -window "$box" -strip "$shots/$1"; fi
    close_window "$box"
    title_gone velqor || fail "the message box did not close"
}

# The text of the open message box into $message, as velqor-wine-probe.exe
# ($probe) reads it: Wine's boxes copy nothing with Ctrl+C.
box_text() {
    find_window velqor >/dev/null || fail "no message box after the patch"
    "$wine" "$probe" message-text >"$drive_c/message.txt" 2>/dev/null || fail "the probe found no message box"
    message=$(tr -d '\r' <"$drive_c/message.txt")
    rm -f "$drive_c/message.txt"
}

# Patches, and reads the message box that answers as read_box does.
patch_and_read() {  # patch_and_read [SHOT]
    click_control "$main" make
    read_box "$@"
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
