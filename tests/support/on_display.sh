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
