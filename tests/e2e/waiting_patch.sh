#!/usr/bin/env bash
# A patch that waits for another, through the real window: while another
# process holds the patch lock, a click on "!!! Patch !!!" leaves the window
# answering (it redraws, and says that Velqor is waiting) but taking no
# clicks; once the lock is let go, the patch goes on to "Well Done!" and the
# status lines come back. Leaves screenshots in SHOTS (the third argument)
# when given.
source "$(dirname "$0")/../lib/stand-in.sh"
velqor=$1 reg=$2 shots=${3:-}
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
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
started_in_background "$holder"
sleep 0.3

"$velqor" 2>"$root/velqor.err" & pid=$!
program_output "$root/velqor.err"
main=$(wait_window '^Velqor$') || fail "the main window did not open"
# Message boxes ("velqor"; xdotool matches the main window's "Velqor" too).
boxes() { xdotool search --onlyvisible --pid "$pid" --name '^velqor$' 2>/dev/null | grep -vx "$main" || true; }
click_control "$main" make
sleep 1.5
# The window answers: it is drawn anew with the waiting line...
[ -z "$shots" ] || import -window "$main" "$shots/waiting.png"
xdotool getwindowname "$main" >/dev/null || fail "the window is gone"
# ...and takes no click while it waits: a second one on Patch starts nothing.
click_control "$main" make
sleep 0.5
[ -z "$(boxes)" ] || fail "a message box came while waiting"
[ ! -e "$c/ut2003/system/velqor.exe" ] || fail "the patch went on while the lock was held"

end_child "$holder"
read_box "$main" waited-well-done.png
sleep 0.5
[ -z "$(boxes)" ] || fail "a second patch ran from the click while waiting"
[ -z "$shots" ] || import -window "$main" "$shots/after-waiting.png"
[ "$("$reg" get 'unreal\shell\open\command')" = 'c:\unrealtournament\System\unrealtournament.exe "%1"' ] ||
  fail "the patch did not re-point unreal"
cmp -s "$velqor" "$c/ut2003/system/velqor.exe" || fail "no handler copy"
end_child "$pid"; pid=
test_done "a patch that waits keeps the window answering"
