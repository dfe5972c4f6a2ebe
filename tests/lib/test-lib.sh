# The shell tests' library: every test script sources this first (and then,
# as it needs them, the other files of tests/lib, which hold no tests). Only
# sourced; the tests are the scripts that tests/*/CMakeLists.txt names.
#
# A script's checks, each printing one line:
#
#   ok 3 - the handler copy is velqor.exe
#   not ok 4 - mimeapps.list is a FIFO: note: (what was seen)
#   skip 5 - ut2k3://x/?n=%VELQOR_CANARY%: Wine expands environment references in every link
#
#   fail MESSAGE...       the test fails here: says what was wrong (on
#                         standard error, and on the open check's "not ok"
#                         line) and ends the script
#   check_begin NAME      opens a named check (a row of a table, mostly)
#   flag MESSAGE...       notes what was wrong in the open check, which then
#                         fails at check_end; the script goes on
#   check_end             "ok N - NAME", or "not ok N - NAME: what was flagged"
#   skip REASON           the open check (or, outside one, the current step)
#                         is skipped, with its reason: "skip N - NAME: REASON"
#   skip_all REASON       the whole test is skipped (status 77, which CTest
#                         counts as skipped); "skip - TEST: REASON"
#   test_done             the closing line; fails the test when a check failed
#
# and what the scripts share besides: step, a throwaway folder
# removed however the script ends (work_folder), background programs ended
# with it (started_in_background), and data files (data_file).
set -euo pipefail

test_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
test_data=$(dirname "$test_lib")/data
test_name=$(basename "$0" .sh)
checks_done=0 checks_failed=0 checks_skipped=0
open_check= open_flags=
current_step=

step() { current_step=$*; echo "-- $*"; }

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$open_check" ]; then
        checks_done=$((checks_done + 1))
        echo "not ok $checks_done - $open_check: $*${open_flags:+; $open_flags}"
        open_check=
    fi
    exit 1
}

check_begin() {
    [ -z "$open_check" ] || check_end
    open_check=$1 open_flags=
}

flag() {
    [ -n "$open_check" ] || fail "$*"
    local said=$*
    echo "  wrong: $said" >&2
    open_flags+=${open_flags:+; }${said%%$'\n'*}
}

check_end() {
    [ -n "$open_check" ] || return 0
    checks_done=$((checks_done + 1))
    if [ -n "$open_flags" ]; then
        checks_failed=$((checks_failed + 1))
        echo "not ok $checks_done - $open_check: $open_flags"
    else
        echo "ok $checks_done - $open_check"
    fi
    open_check= open_flags=
}

skip() {
    local name=${open_check:-${current_step:-$test_name}}
    checks_done=$((checks_done + 1)) checks_skipped=$((checks_skipped + 1))
    echo "skip $checks_done - $name: $*"
    open_check= open_flags=
}

skip_all() {
    echo "skip - $test_name: $*"
    exit 77
}

test_done() {
    check_end
    local skipped=
    [ "$checks_skipped" -eq 0 ] || skipped=", $checks_skipped skipped"
    if [ "$checks_failed" -gt 0 ]; then
        echo "FAIL: $test_name: $checks_failed of $checks_done checks failed$skipped" >&2
        exit 1
    fi
    local counted=
    [ "$checks_done" -eq 0 ] || counted=": $checks_done checks"
    echo "PASS: $test_name$counted$skipped${*:+ ($*)}"
}

# at_exit COMMAND...: runs the command when the script ends, however it ends,
# after those given later; what fails there does not stop the others.
exit_commands=()
at_exit() {
    local quoted
    quoted=$(printf '%q ' "$@")
    exit_commands=("$quoted" "${exit_commands[@]}")
}
# on_failure COMMAND...: runs the command first when the script ends with a
# failure (such as a screenshot of what the screen showed).
failure_commands=()
on_failure() { failure_commands+=("$(printf '%q ' "$@")"); }
run_exit_commands() {
    local status=$? command
    set +e
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        for command in "${failure_commands[@]}"; do eval "$command"; done
    fi
    for command in "${exit_commands[@]}"; do eval "$command" 2>/dev/null; done
    exit "$status"
}
trap run_exit_commands EXIT

# started_in_background PID: a program the script started with &, ended when
# the script ends if it still runs (and is still this script's child, so
# that a number the system has given to another process since is never
# signalled).
started_in_background() { at_exit end_child "$1"; }
end_child() {
    local pid=$1
    if jobs -p | grep -qx "$pid"; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    return 0
}

# work_folder VARIABLE NAME: a new folder velqor-TEST.NAME-XXXXXX under
# TMPDIR into VARIABLE (TEST the script's name, so that a folder left behind
# names its test), removed when the script ends. (Not in a command
# substitution, whose at_exit would be its own.)
work_folder() {
    local folder
    folder=$(mktemp -d "${TMPDIR:-/tmp}/velqor-$test_name.$2-XXXXXX")
    at_exit rm -rf "$folder"
    printf -v "$1" '%s' "$folder"
}

# data_file NAME: the path of a table shared by several scripts (tests/data).
data_file() { echo "$test_data/$1"; }

# read_links FILE: the table of links FILE into the array `links`, three
# fields a row (a name, the link, what the game must get), and a fourth field
# where a row has one into desktop_address[NAME] (tests/lib/desktop.sh); lines
# of the file are NAME <tab> LINK <tab> EXPECTED, with backslash escapes (\t, \n, \r,
# \xHH) read as printf %b reads them, "@long@" for 100 kB of "a", and
# "<not started>" for a link that must start nothing.
not_started='<not started>'
read_links() {
    local name link expected desktop long
    long=$(head -c 102400 /dev/zero | tr '\0' a)
    links=()
    declare -gA desktop_address=()
    while IFS=$'\t' read -r name link expected desktop; do
        [[ -z "$name" || "$name" == \#* ]] && continue
        link=$(printf '%bx' "$link") link=${link%x}
        expected=$(printf '%bx' "$expected") expected=${expected%x}
        links+=("$name" "${link//@long@/$long}" "${expected//@long@/$long}")
        [ -z "$desktop" ] || desktop_address[$name]=$desktop
    done <"$1"
    [ ${#links[@]} -gt 0 ] || fail "no links in $1"
}

# control_size NAME / control_centre NAME: a control of the main window
# (tests/data/main_window.txt), in pixels: its width and height, or the
# centre from the top left of the client area.
control_twips() {
    local name left top width height
    while read -r name left top width height; do
        if [ "$name" = "$1" ]; then echo "$left $top $width $height"; return 0; fi
    done < <(grep -v '^#' "$test_data/main_window.txt")
    fail "main_window.txt has no control $1"
}
control_size() { local l t w h; read -r l t w h < <(control_twips "$1"); echo "$((w / 15)) $((h / 15))"; }
control_centre() { local l t w h; read -r l t w h < <(control_twips "$1"); echo "$(((l + w / 2) / 15)) $(((t + h / 2) / 15))"; }

# client_origin WINDOW: where the client area starts in the X window (0 0 on
# the stand-in; tests/lib/wine.sh gives Wine's frame).
client_origin() { echo "0 0"; }

# click_control WINDOW NAME: a click at the middle of that control.
click_control() {
    local x y left top
    read -r x y < <(control_centre "$2")
    read -r left top < <(client_origin "$1")
    xdotool mousemove --window "$1" $((left + x)) $((top + y)) click 1
}
