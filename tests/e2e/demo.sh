#!/usr/bin/env bash
# The demo that tools/run starts Velqor on, made by tools/demo-root: with the
# keyboard focus on "!!! Patch !!!", Return gives "Well Done!", both status
# lines then name the games' programs, and links opened as the README says
# reach the fake games, which print what they got. demo-root makes the demo
# anew and refuses a folder that holds anything but a demo.
#   demo.sh VELQOR VELQOR-OPEN VELQOR-REG VELQOR-GUI-PROBE [SHOTS]
source "$(dirname "$0")/../lib/stand-in.sh"
velqor=$1 open=$2 reg=$3 probe=$4 shots=${5:-}
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
throwaway_root demo
top=$(cd "$(dirname "$0")/../.." && pwd)
demo=$root/demo
[ -z "$shots" ] || mkdir -p "$shots"

make_demo() { VELQOR_REG=$reg "$top/tools/demo-root" "$demo" >/dev/null || fail "demo-root failed"; }
expect_status() {  # expect_status UNREAL-LINE UT2K3-LINE: as the main window shows them
  "$probe" status "$root/probe.ppm" > "$root/probe.txt"
  [ "$(cat "$root/probe.txt")" = "$1"$'\n'"$2" ] || fail "the status lines are: $(cat "$root/probe.txt")"
}

make_demo
# As tools/run starts Velqor on it: the demo's root and desktop folders.
export VELQOR_SYSTEM_ROOT=$demo/system XDG_DATA_HOME=$demo/data XDG_CONFIG_HOME=$demo/config
expect_status 'unreal:// = UT2003.exe' 'ut2k3:// = NOTHING'

"$velqor" 2>"$root/velqor.err" & pid=$!
program_output "$root/velqor.err"
main=$(wait_window '^Velqor$') || fail "the main window did not open"
xdotool windowfocus --sync "$main" key Return
read_box "$main" demo-well-done.png
grep -qx 'Well Done!' <<<"$message" || fail "the first patch of the demo said: $message"
expect_status 'unreal:// = unrealtournament.exe' 'ut2k3:// = ut2003.exe'
end_child "$pid"; pid=

# Links, as the README opens them.
said=$(env -u DISPLAY "$open" --system-root "$VELQOR_SYSTEM_ROOT" 'ut2k3://127.0.0.1:7777/' 2>&1)
[ "$said" = "Unreal Tournament 2003 (the demo's fake game) started with: 127.0.0.1:7777  (window: minimized)" ] ||
  fail "the ut2k3 link gave: $said"
said=$(env -u DISPLAY "$open" --system-root "$VELQOR_SYSTEM_ROOT" 'unreal://127.0.0.1:7778/' 2>&1)
[ "$said" = 'Unreal Tournament (the demo'\''s fake game) started with: "unreal://127.0.0.1:7778/"  (window: normal)' ] ||
  fail "the unreal link gave: $said"
grep -q 'started with: 127.0.0.1:7777' "$VELQOR_SYSTEM_ROOT/drive_c/ut2003/System/launch.log" || fail "no launch.log"
# Nothing of the demo's desktop went elsewhere.
[ -f "$demo/data/applications/velqor-ut2k3.desktop" ] || fail "the desktop entry is not in the demo's folder"

# Made anew: as before the patch.
make_demo
expect_status 'unreal:// = UT2003.exe' 'ut2k3:// = NOTHING'
[ ! -e "$demo/data/applications/velqor-ut2k3.desktop" ] || fail "the remade demo kept the old desktop entry"

# A folder that holds anything but a demo is left as it is.
mkdir -p "$root/mine" && echo mine > "$root/mine/file"
if VELQOR_REG=$reg "$top/tools/demo-root" "$root/mine" 2>"$root/refused.err"; then fail "demo-root took a folder of files"; fi
grep -q 'is no demo' "$root/refused.err" || fail "no clear refusal: $(cat "$root/refused.err")"
[ "$(cat "$root/mine/file")" = mine ] || fail "demo-root changed a folder that is no demo"
test_done "the demo"
