#!/usr/bin/env bash
# The built program in real windows, driven with xdotool on a throwaway system
# root with fake game installs: the status lines before and after
# "!!! Patch !!!", "Well Done!", the store and the handler copy, the picker,
# the information window outliving the main window, the end of the program
# with its last window, the message without a display, and a home folder left
# as it was. Leaves screenshots
# of the four windows in OUT-DIR.
#   program_on_display.sh VELQOR VELQOR-REG VELQOR-GUI-PROBE OUT-DIR
source "$(dirname "$0")/../lib/stand-in.sh"
velqor=$1 reg=$2 probe=$3 shots=$4
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
mkdir -p "$shots"
throwaway_root gui-e2e
export VELQOR_SYSTEM_ROOT=$root
# A home of its own, which the program must leave as it found it (FLTK would
# keep its options in ~/.fltk); the desktop's files go beside it.
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
mkdir -p "$HOME"

# Without a display: a clear message and a non-zero end, before any window.
if env -u DISPLAY "$velqor" 2> "$root/nodisplay.err"; then fail "started without a display"; fi
grep -q "needs a graphical display" "$root/nodisplay.err" || fail "no clear message: $(cat "$root/nodisplay.err")"
# The hint names this program by its full path: it works from any folder.
grep -qF "DISPLAY=:99 '$(realpath "$velqor")' &" "$root/nodisplay.err" ||
  fail "no hint for a headless machine that works as printed: $(cat "$root/nodisplay.err")"

c=$root/drive_c
mkdir -p "$c/unrealtournament/system" "$c/ut2003/system"
echo game > "$c/unrealtournament/system/unrealtournament.exe"
echo game > "$c/ut2003/system/ut2003.exe"
# UT2003 was installed last and took the unreal scheme.
"$reg" set unreal "" "URL:Unreal Tournament Protocol"
"$reg" set 'unreal\shell\open\command' "" 'c:\ut2003\System\UT2003.exe "%1"'

"$velqor" 2>"$root/velqor.err" & pid=$!
program_output "$root/velqor.err"

shot() { sleep 0.3; import -window "$1" "$shots/$2"; }
# The status lines as the program shows them must be the probe's rendering of
# the expected texts, pixel for pixel.
expect_status() {  # expect_status WINDOW UNREAL-LINE UT2K3-LINE
  "$probe" status "$root/probe.ppm" > "$root/probe.txt"
  [ "$(sed -n 1p "$root/probe.txt")" = "$2" ] || fail "status line '$(sed -n 1p "$root/probe.txt")', expected '$2'"
  [ "$(sed -n 2p "$root/probe.txt")" = "$3" ] || fail "status line '$(sed -n 2p "$root/probe.txt")', expected '$3'"
  sleep 0.3
  import -window "$1" -crop 297x41+8+136 +repage "$root/shown.png"
  convert "$root/probe.ppm" -crop 297x41+8+136 +repage "$root/expected.png"
  differ=$(compare -metric AE "$root/shown.png" "$root/expected.png" null: 2>&1) || true
  [ "$differ" = "0" ] || fail "the status lines differ from '$2' / '$3' in $differ pixels"
}

main=$(wait_window '^Velqor$') || fail "the main window did not open"
expect_status "$main" 'unreal:// = UT2003.exe' 'ut2k3:// = NOTHING'
shot "$main" main-window.png

# Escape does not close it.
xdotool mousemove --window "$main" 150 5 key Escape
sleep 0.3
xdotool search --all --onlyvisible --pid "$pid" --name '^Velqor$' | grep -qx "$main" || fail "Escape closed the main window"

patch_and_read "$main" message-box.png

[ "$("$reg" get 'unreal\Shell\open\command' '')" = 'c:\unrealtournament\System\unrealtournament.exe "%1"' ] ||
  fail "unreal command not rewritten"
[ "$("$reg" get 'ut2k3\Shell\open\command' '')" = 'c:\ut2003\system\velqor.exe "%1"' ] || fail "ut2k3 not registered"
cmp -s "$velqor" "$c/ut2003/system/velqor.exe" || fail "no handler copy"
expect_status "$main" 'unreal:// = unrealtournament.exe' 'ut2k3:// = ut2003.exe'

# The picker of the UT2003 folder; Escape cancels it.
click_control "$main" pathut2k3go
picker=$(wait_window '^Browse for Folder$') || fail "no folder picker"
shot "$picker" picker.png
xdotool mousemove --window "$picker" 150 5 key Escape
window_gone "$picker" || fail "Escape did not cancel the picker"

# The picker moves its selection with the keys as a tree view does, and
# Return chooses OK: from c:\ut2003, Left goes up to c:, Right down to its
# first folder (Games), Down and Up come back to it, Right opens it, Right
# goes to UT2003. The patch then puts a handler copy there (the ut2k3 scheme,
# registered already, stays as it is).
mkdir -p "$c/Games/UT2003/System"
echo game > "$c/Games/UT2003/System/UT2003.exe"
click_control "$main" pathut2k3go
picker=$(wait_window '^Browse for Folder$') || fail "no folder picker"
xdotool mousemove --window "$picker" 150 5
for key in Left Right Down Up Right Right; do xdotool key "$key"; sleep 0.1; done
shot "$picker" picker-keys.png
xdotool key Return
window_gone "$picker" || fail "Return did not choose OK in the picker"
patch_and_read "$main"
cmp -s "$velqor" "$c/Games/UT2003/System/velqor.exe" || fail "the picker's keys did not choose c:\Games\UT2003"

# "Info" twice: one information window.
click_control "$main" info
info=$(wait_window '^Information$') || fail "no information window"
click_control "$main" info
sleep 0.3
[ "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Information$' | wc -l)" -eq 1 ] ||
  fail "more than one information window"
xdotool windowraise "$info"
shot "$info" info-window.png

# Closing the main window leaves the program running with the information
# window; closing that ends it, with code 0.
"$probe" close "$main"
window_gone "$main" || fail "the main window did not close"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the program ended with the information window open"
"$probe" close "$info"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program runs on with no window"
status=0; wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with code $status"
# fontconfig may keep a cache there, as for every program that draws text.
left=$(find "$HOME" -mindepth 1 -not -path "$HOME/.cache" -not -path "$HOME/.cache/*")
[ -z "$left" ] || fail "the program wrote into the home folder: $left"
test_done "windows of the program on the display"
