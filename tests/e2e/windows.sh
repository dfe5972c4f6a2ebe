# What the end-to-end scripts share: finding the program's windows. Sourced;
# $pid is the program's process.

wait_window() {  # wait_window NAME-REGEX [EXCEPT-ID]: a visible window of the program
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null); do
      [ "$w" != "${2:-}" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
