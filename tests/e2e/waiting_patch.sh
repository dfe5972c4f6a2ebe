#!/usr/bin/env bash
# A patch that waits for another, through the real window: while another
# process holds the patch lock, a click on "!!! Patch !!!" leaves the window
# answering (it redraws, and says that Velqor is waiting) but taking no
# clicks; once the lock is let go, the patch goes on to "Well Done!" and the
# status lines come back. Leaves screenshots in SHOTS (the third argument)
# when given.
set -euo pipefail
velqor=$1 reg=$2 shots=${3:-}
: "${DISPLAY:?this test needs an X display, e.g. Xvfb}"

source "$(dirname "$0")/../support/on_display.sh"
throwaway_root waiting
export VELQOR_SYSTEM_ROOT=$root
[ -z "$shots" ] || mkdir -p "$shots"
c=$root/drive_c
mkdir -p "$c/unrealtournament/system" "$c/ut2003/system" "$c/ProgramData/Velqor"
echo game > "$c/unrealtournament/system/UnrealTournament.exe"
echo game > "$c/ut2003/system/UT2003.exe"
"$reg" set 'unreal\shell\open\command' "" 'C:\UT2003\System\UT2003.exe "%1"'

# Another patch: it holds the lock until its process ends.
lock=$c/ProgramData/Velqor/velqor-patch.lock
: > "$lock"
chmod 600 "$lock"
(exec 9<>"$lock" && flock 9 && exec sleep 60) & holder=$!
trap 'kill $holder 2>/dev/null || true; remove_root' EXIT
sleep 0.3

"$velqor" & pid=$!
main=$(wait_window '^Velqor$') || fail "the main window did not open"
# Message boxes ("velqor"; xdotool matches the main window's "Velqor" too).
boxes() { xdotool search --onlyvisible --pid "$pid" --name '^velqor$' 2>/dev/null | grep -vx "$main" || true; }
xdotool mousemove --window "$main" 256 204 click 1
sleep 1.5
# The window answers: it is drawn anew with the waiting line...
[ -z "$shots" ] || import -window "$main" "$shots/waiting.png"
xdotool getwindowname "$main" >/dev/null || fail "the window is gone"
# ...and takes no click while it waits: a second one on Patch starts nothing.
xdotool mousemove --window "$main" 256 204 click 1
sleep 0.5
[ -z "$(boxes)" ] || fail "a message box came while waiting"
[ ! -e "$c/ut2003/system/velqor.exe" ] || fail "the patch went on while the lock was held"

kill $holder; wait $holder 2>/dev/null || true
box=$(wait_window '^velqor$' "$main") || fail "no message box once the lock was let go"
if [ -n "$shots" ]; then sleep 0.3; import -window "$box" "$shots/waited-well-done.png"; fi
xdotool mousemove --window "$box" 5 5 key Return
gone "$box" || fail "the message box did not close"
sleep 0.5
[ -z "$(boxes)" ] || fail "a second patch ran from the click while waiting"
[ -z "$shots" ] || import -window "$main" "$shots/after-waiting.png"
[ "$("$reg" get 'unreal\shell\open\command')" = 'c:\unrealtournament\System\unrealtournament.exe "%1"' ] ||
  fail "the patch did not re-point unreal"
cmp -s "$velqor" "$c/ut2003/system/velqor.exe" || fail "no handler copy"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
echo "a patch that waits keeps the window answering: ok"
