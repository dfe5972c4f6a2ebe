# What the scripts that drive the stand-in's program in real windows share:
# a throwaway system root, finding windows, the clicks and keys of the main
# window, and fake installs of both games that record each start. Sourced
# after test-lib.sh (it sources that itself when it was not).
#
# A script starts the program with `"$program" & pid=$!`; the throwaway root
# and that process go when the script ends, however it ends.
[ -n "${test_lib:-}" ] || source "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"

throwaway_root() {  # throwaway_root NAME: sets $root to a new folder under TMPDIR
    work_folder root "$1"
    pid=
    at_exit end_program
}
end_program() { if [ -n "${pid:-}" ]; then end_child "$pid"; fi; }

# xdotool matches titles without regard to case: "velqor" finds "Velqor" too,
# hence anchored patterns and the window to pass over.
wait_window() {  # wait_window TITLE-REGEX [EXCEPT-ID]: prints a visible window of $pid so titled
    local w
    for _ in $(seq 100); do
        for w in $(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null); do
            [ "$w" != "${2:-}" ] && { echo "$w"; return 0; }
        done
        # A program that ended opens no window: say so at once, with what
        # it printed when the script kept that (program_output).
        if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then program_ended "$1"; return 1; fi
        sleep 0.1
    done
    return 1
}
# program_output FILE: where the script sends the program's standard error,
# for the failure of a window that never came.
program_output() { program_output_file=$1; }
program_ended() {
    local said=
    [ -z "${program_output_file:-}" ] || said=$(head -c 600 "$program_output_file" 2>/dev/null)
    echo "FAIL: the program ended before a window '$1' opened${said:+; it said: $said}" >&2
    if ! xdpyinfo >/dev/null 2>&1; then
        echo "FAIL: the X display '${DISPLAY:-}' cannot be opened (xdpyinfo fails now too)" >&2
    fi
}

window_gone() {  # window_gone WINDOW-ID: waits until that window of $pid is no longer visible
    for _ in $(seq 100); do
        xdotool search --all --onlyvisible --pid "$pid" --name '.' 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    return 1
}

# type_folder MAIN-WINDOW TEXT [CONTROL]: into pathut2k3 (or CONTROL),
# replacing what is there.
type_folder() {
    local x y
    read -r x y < <(control_centre "${3:-pathut2k3}")
    xdotool mousemove --window "$1" "$x" "$y" click --repeat 3 1
    xdotool key --window "$1" ctrl+a BackSpace
    xdotool type --window "$1" --delay 5 "$2"
}

# patch_and_read MAIN-WINDOW [SHOT]: presses "!!! Patch !!!", then reads the
# message box as read_box does.
patch_and_read() {
    click_control "$1" make
    read_box "$@"
}
# read_box MAIN-WINDOW [SHOT]: waits for the message box ($box) over the main
# window, takes SHOT of it into $shots (when both are given), copies its text
# into $message (Ctrl+C, as a player does), closes it with Return.
read_box() {
    box=$(wait_window '^velqor$' "$1") || fail "no message box after the patch"
    if [ -n "${shots:-}" ] && [ -n "${2:-}" ]; then
        mkdir -p "$shots"
        sleep 0.3
        import -window "$box" -strip "$shots/$2"
    fi
    xdotool mousemove --window "$box" 5 5 key ctrl+c
    message=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || fail "Ctrl+C put nothing on the clipboard"
    xdotool key Return
    window_gone "$box" || fail "the message box did not close"
}

# The command that the message in $message gives to put the registry back:
# the line after "To put it back, run in a terminal:".
undo_command() {
    sed -n '/^To put it back, run in a terminal:$/{n;s/^  //p}' <<<"$message"
}

# Fake installs of both games, and UT2003 holding the unreal scheme as the
# last game installed leaves it. Each game keeps, for each start, its argument
# count, window style and name in $root/starts/<pid>, and its first argument
# byte for byte in $root/starts/<pid>.arg. Expects $root, VELQOR_SYSTEM_ROOT
# and $reg (velqor-reg).
fake_games() {
    local c=$VELQOR_SYSTEM_ROOT/drive_c game
    mkdir -p "$c/unrealtournament/system" "$c/ut2003/system" "$root/starts"
    for game in "$c/ut2003/system/UT2003.exe" "$c/unrealtournament/system/unrealtournament.exe"; do
        cat > "$game" <<GAME
#!/bin/sh
printf '%s %s %s' "\$#" "\$VELQOR_WINDOW_STYLE" "\$(basename "\$0")" > "$root/starts/\$\$"
printf '%s' "\$1" > "$root/starts/\$\$.arg"
GAME
        chmod +x "$game"
    done
    "$reg" set unreal "" "URL:Unreal Tournament Protocol"
    "$reg" set 'unreal\shell\open\command' "" 'c:\ut2003\System\UT2003.exe "%1"'
}

# Starts VELQOR, patches (SHOT as patch_and_read takes it), and ends the
# program; ut2k3 must then be registered.
patch_by_click() {  # patch_by_click VELQOR SHOT
    "$1" & pid=$!
    local main
    main=$(wait_window '^Velqor$') || fail "the main window did not open"
    patch_and_read "$main" "$2"
    end_child "$pid"; pid=
    [ "$("$reg" get 'ut2k3\Shell\open\command' '')" = 'c:\ut2003\system\velqor.exe "%1"' ] || fail "ut2k3 was not registered"
}

forget_starts() { rm -f "$root"/starts/*; }
started() { local s=("$root"/starts/*.arg); [ -e "${s[0]}" ] && echo "${#s[@]}" || echo 0; }
# The handler copy starts UT2003 minimized (2); the shell starts UT itself as a
# normal window (1).
expect_start() {  # expect_start GAME WINDOW-STYLE ARGUMENT [WHAT]: exactly one start so
    local what=${4:+$4: }
    [ "$(started)" = 1 ] || fail "$what$(started) starts, expected one of $1"
    local record=("$root"/starts/*.arg)
    [ "$(cat "${record[0]%.arg}")" = "1 $2 $1" ] || fail "${what}started as '$(cat "${record[0]%.arg}")', expected '1 $2 $1'"
    [ "$(cat "${record[0]}")" = "$3" ] || fail "$what$1 got '$(cat "${record[0]}")', expected '$3'"
}

# A value in the stand-in's store, read by velqor-reg ($reg).
expect_value() {  # expect_value KEY NAME TEXT
    local got
    got=$("$reg" get "$1" "$2") || fail "missing $1 [$2]"
    [ "$got" = "$3" ] || fail "$1 [$2] is '$got', expected '$3'"
}
