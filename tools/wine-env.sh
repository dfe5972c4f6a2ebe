# Sourced by tools/wine64-run and tools/wine32-run (POSIX sh): what every Wine
# command here shares, by hand and in the tests.
#
# The DLL overrides, the one place that names them: no Mono and no Gecko
# (a new prefix would ask to install them), and no debugger for a program
# that crashes: it ends at once, and its test fails with the crash, instead of
# waiting for a winedbg that cannot attach under qemu-i386 until CTest's
# timeout. Exported, so that the Wine that a desktop entry starts (not
# through these scripts) has them too when started from a test.
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
export WINEDLLOVERRIDES
#
# run_reported COMMAND...: runs a Wine command and ends with its status. When
# VELQOR_WINE_REPORT is set (the tests' environment sets it),
# Wine's own error lines are on (WINEDEBUG=-all,err+all instead of -all) and
# kept aside: a program that fails leaves its status and those lines on
# standard error, where the test's output shows them; one that succeeds
# leaves only its own standard error. The lines wait in a file in the prefix,
# not in a pipe (Wine's services would hold a pipe open) and not in the
# temporary folder (a test killed at its timeout would leave the file there).
run_reported() {
    if [ -z "${VELQOR_WINE_REPORT:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
        exec "$@"
    fi
    mkdir -p "$WINEPREFIX/velqor-stderr"
    errors=$(mktemp "$WINEPREFIX/velqor-stderr/XXXXXX") || exec "$@"
    WINEDEBUG=-all,err+all
    export WINEDEBUG
    # In the background so that a signal to this script reaches Wine too; with
    # the standard input that a background command would lose.
    exec 3<&0
    "$@" 2>"$errors" <&3 3<&- &
    child=$!
    exec 3<&-
    trap 'kill -TERM "$child" 2>/dev/null' HUP INT TERM
    status=0
    wait "$child" || status=$?
    while kill -0 "$child" 2>/dev/null; do status=0; wait "$child" || status=$?; done
    trap - HUP INT TERM
    # Wine's lines: "0024:err:channel:function ...", "wine: ...", "err:..."
    wine_lines='^([0-9a-f]{4}:)?(err|fixme|warn|trace):|^wine: |^wine client error:'
    if [ "$status" -eq 0 ]; then
        grep -Ev "$wine_lines" "$errors" >&2
    else
        cat "$errors" >&2
        program=$1
        for word in "$@"; do
            case $word in *.exe | *.EXE | *.exe\" ) program=$word; break ;; esac
        done
        meaning=
        if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
            meaning=" (killed by signal $((status - 128)))"
        fi
        echo "wine-run: $program ended with status $status$meaning; $(grep -cE "$wine_lines" "$errors") lines of Wine's own above" >&2
        if grep -q "failed to map the shared user data" "$errors"; then
            echo "wine-run: Wine could not start it: something else held the address of the shared user data (tools/wine64-run says what)" >&2
        fi
    fi
    rm -f "$errors"
    exit "$status"
}
