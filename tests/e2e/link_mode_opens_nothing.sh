#!/usr/bin/env bash
# Link mode loads nothing it does not use: started with a link, even with a
# display at hand, the program connects to no display and opens no registry
# store and no font; it only starts the game.
source "$(dirname "$0")/../lib/test-lib.sh"
velqor=$1
command -v strace >/dev/null || fail "strace is missing (tools/install-deps)"
work_folder root link
mkdir -p "$root/drive_c/ut2003/system"
cp /bin/true "$root/drive_c/ut2003/system/UT2003.exe"
cp "$velqor" "$root/drive_c/ut2003/system/velqor.exe"
# LeakSanitizer cannot run under ptrace: in a sanitizer build, leaks are
# another test's business.
VELQOR_SYSTEM_ROOT=$root DISPLAY=${DISPLAY:-:0} ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -s 1024 -e trace=openat,open,connect,execve -o "$root/trace" \
  "$root/drive_c/ut2003/system/velqor.exe" '"ut2k3://127.0.0.1:7777/"'
# The program's own calls: those of its first process (the game is traced too).
pid=$(head -n1 "$root/trace" | cut -d' ' -f1)
if grep "^$pid " "$root/trace" | grep -E 'connect\(|registry\.db|fonts|\.ttf|\.fon'; then
  fail "link mode touched the display, the store or a font"
fi
grep -q 'execve(".*UT2003.exe", \[".*UT2003.exe", "127.0.0.1:7777"\]' "$root/trace" ||
  { cat "$root/trace" >&2; fail "the game was not started with the address"; }
[ ! -e "$root/registry.db" ] || fail "link mode created the registry store"
test_done "link mode: only the game was started"
