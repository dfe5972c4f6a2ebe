# What the scripts that drive the stand-in's program in real windows share.
# Sourced. A script starts the program with `"$program" & pid=$!`; the
# throwaway root and that process go when the script ends, however it ends.

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

throwaway_root() {  # throwaway_root NAME: sets $root to a new folder under TMPDIR
  root=$(mktemp -d "${TMPDIR:-/tmp}/velqor-$1-XXXXXX")
  pid=
  trap remove_root EXIT
}
remove_root() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$root"; }

# xdotool matches titles without regard to case: "velqor" finds "Velqor" too,
# hence anchored patterns and the window to pass over.
wait_window() {  # wait_window TITLE-REGEX [EXCEPT-ID]: prints a visible window of $pid so titled
  for _ in $(seq 100); do
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null); do
      [ "$w" != "${2:-}" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

gone() {  # gone WINDOW-ID: waits until that window of $pid is no longer visible
  for _ in $(seq 100); do
    xdotool search --all --onlyvisible --pid "$pid" --name '.' 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# The main window: "!!! Patch !!!" at 3240,2880 twips, pathut2k3 at y 108
# pixels and pathut at y 36, at 15 twips a pixel.
type_folder() {  # type_folder MAIN-WINDOW TEXT [Y]: into pathut2k3 (or the box at Y), replacing what is there
  xdotool mousemove --window "$1" 100 "${3:-108}" click --repeat 3 1
  xdotool key --window "$1" ctrl+a BackSpace
  xdotool type --window "$1" --delay 5 "$2"
}
patch_and_read() {  # patch_and_read MAIN-WINDOW SHOT: presses Patch, takes SHOT of the message into $shots (when set), copies its text into $message (Ctrl+C, as a player does), closes it
  xdotool mousemove --window "$1" 256 204 click 1
  box=$(wait_window '^velqor$' "$1") || fail "no message box after the patch"
  if [ -n "${shots:-}" ]; then sleep 0.3; import -window "$box" "$shots/$2"; fi
  xdotool mousemove --window "$box" 5 5 key ctrl+c
  message=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || fail "Ctrl+C put nothing on the clipboard"
  xdotool key Return
  gone "$box" || fail "the message box did not close"
}

# The command that the message in $message gives to put the registry back:
# the line after "To put it back, run in a terminal:".
undo_command() {
  sed -n '/^To put it back, run in a terminal:$/{n;s/^  //p}' <<<"$message"
}
