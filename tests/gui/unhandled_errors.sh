#!/usr/bin/env bash
# An exception that is not the platform's own error, escaping Main or a click
# in the built program: the report's message box shows its text, and closing
# the box ends the program with code 1. Leaves screenshots of the boxes in
# OUT-DIR.
#   unhandled_errors.sh VELQOR-FAILING OUT-DIR
source "$(dirname "$0")/../lib/stand-in.sh"
program=$1 shots=$2
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
mkdir -p "$shots"
throwaway_root unhandled
export VELQOR_SYSTEM_ROOT=$root

# case: where it fails, the text the box must show
while read -r where text; do
  "$program" "$where" < /dev/null > "$root/shown.txt" 2>"$root/stderr.txt" & pid=$!
  program_output "$root/stderr.txt"
  if [ "$where" = click ]; then
    window=$(wait_window '^Failing$') || fail "$where: the window did not open"
    # "Fail" at 120,120 twips, 1215 x 375.
    xdotool mousemove --window "$window" 48 20 click 1
  fi
  box=$(wait_window '^velqor$') || fail "$where: no message box"
  sleep 0.3
  import -window "$box" "$shots/report-$where.png"
  xdotool mousemove --window "$box" 5 5 key Return
  status=0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "$where: the program runs on after the report"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 1 ] || fail "$where: the program ended with code $status"
  [ "$(cat "$root/shown.txt")" = "$text" ] || fail "$where: the box said '$(cat "$root/shown.txt")', expected '$text'"
done <<'CASES'
main Main went wrong
click The click went wrong
CASES
test_done "errors escaping Main and a click reach the report"
