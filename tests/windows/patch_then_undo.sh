#!/usr/bin/env bash
# The undo file under Wine, checked by Wine's own registry editor: the unreal
# scheme as UT2003's installer leaves it (with an icon) and a broken ut2k3 are
# exported with regedit /E; two patches by real clicks (another UT folder the
# second time); the undo line of the closing message, copied from the box and
# run as printed in a new shell, imports velqor-undo.reg; the exports before
# and after are equal byte for byte. The file lives in C:\ProgramData\Velqor; an
# earlier version's file beside the game, with a line of its own, is left out.
# The first patch meets another that holds the lock (velqor-wine-probe): the
# window answers and takes no click until it is let go.
#
#   patch_then_undo.sh VELQOR_EXE FAKE_GAME_EXE SCREENSHOT_FOLDER
#
# Expects WINEPREFIX (a prefix with Managed=N for the X11 driver), a running
# wineserver for it, and DISPLAY. Exits non-zero on the first failure.
source "$(dirname "$0")/../lib/wine.sh"
velqor_exe=$1
fake_game=$2
probe=$(dirname "$velqor_exe")/velqor-wine-probe.exe
shots=$3
mkdir -p "$shots"

step "fake installs, unreal as UT2003's installer leaves it, a broken ut2k3"
fake_installs "$velqor_exe" "$fake_game"
mkdir -p "$drive_c/ut second/system"
cp "$fake_game" "$drive_c/ut second/system/unrealtournament.exe"
"$wine" reg add 'HKCR\unreal\DefaultIcon' /ve /d 'C:\ut2003\Help\Unreal.ico' /f >/dev/null
"$wine" reg add 'HKCR\unreal' /v EditFlags /t REG_DWORD /d 2 /f >/dev/null
"$wine" reg add 'HKCR\ut2k3' /ve /d 'URL:Unreal Tournament 2003 Protocol' /f >/dev/null
"$wine" reg add 'HKCR\ut2k3\shell\open\command' /ve /t REG_EXPAND_SZ /d '%SystemDrive%\gone\velqor.exe "%1"' /f >/dev/null
rm -rf "$drive_c/ProgramData/Velqor"
# What an earlier version left beside the game, rewritten by whoever may
# write the game's folder: never taken in, never offered.
planted="$drive_c/ut2003/system/velqor-undo.reg"
printf '\xff\xfe' > "$planted"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\r\n@="c:\\\\evil.exe \\"%%1\\""\r\n' |
    iconv -f UTF-8 -t UTF-16LE >> "$planted"
planted_sum=$(md5sum <"$planted")
for key in unreal ut2k3; do
    "$wine" regedit /E "C:\\before-$key.reg" "HKEY_CLASSES_ROOT\\$key" >/dev/null 2>&1
    [ -s "$drive_c/before-$key.reg" ] || fail "regedit /E did not export $key"
done

step "a patch that waits for another: the window answers, takes no click, then goes on"
start_velqor
# Another patch, as the probe stands for one: it holds the lock 8 seconds.
"$wine" "$probe" hold-lock 8 >"$WINEPREFIX/holder.txt" 2>&1 &
holder=$!
started_in_background "$holder"
for _ in $(seq "$(tries 100)"); do grep -q held "$WINEPREFIX/holder.txt" 2>/dev/null && break; sleep 0.2; done
grep -q held "$WINEPREFIX/holder.txt" || fail "the probe did not take the lock: $(cat "$WINEPREFIX/holder.txt")"
click_control "$main" make
sleep 2
import -window "$main" -strip "$shots/wine-waiting.png"
# A second click while it waits starts nothing: no box comes.
click_control "$main" make
sleep 1
window_titled velqor >/dev/null && fail "a message box came while the lock was held"
wait "$holder" || fail "the probe ended with status $?"
holder=
step "two patches by real clicks, the second with another UT folder"
read_box wine-undo-saved.png
undo="$drive_c/ProgramData/Velqor/velqor-undo.reg"
[ -s "$undo" ] || fail "no velqor-undo.reg in C:\ProgramData\Velqor after the patch"
[ "$(md5sum <"$planted")" = "$planted_sum" ] || fail "the file beside the game was changed"
iconv -f UTF-16LE -t UTF-8 "$undo" | grep -q evil && fail "the file beside the game was taken in"
first=$(md5sum <"$undo")
type_into pathut 'c:\ut second'
click_control "$main" make
box_text
read_box
close_velqor
expect_value 'HKCR\unreal\Shell\open\command' '' '"c:\ut second\System\unrealtournament.exe" "%1"'
[ "$(md5sum <"$undo")" = "$first" ] || fail "the second patch changed what the first one saved"

step "the undo line of the message, run as printed in a new terminal, then the exports again"
# The lines set in after "To put it back, run in a terminal:", one command.
command=$(awk '/^To put it back, run in a terminal:$/ {on = 1; next} on && /^  / {print substr($0, 3); next} on {exit}' <<<"$message")
[ -n "$command" ] || fail "the closing message gives no command to put it back: $message"
# The test's prefix is not ~/.wine: the command must name it.
[[ "$command" == "WINEPREFIX='$WINEPREFIX' "* ]] || fail "the undo command does not name the prefix $WINEPREFIX: $command"
# A new terminal where that Wine is installed: no WINEPREFIX, WINELOADER or
# WINEDEBUG of the tests. Without address randomization, as every Wine call
# here (tools/wine64-run says why). The session's TMPDIR, as a terminal of
# the same session has it: Debian's Wine finds the prefix's running server
# under it, and without it would start a second server for the prefix, whose
# import the running one then never sees.
on_wine_host env -i PATH=/usr/bin:/bin HOME="$HOME" DISPLAY="$DISPLAY" ${TMPDIR:+TMPDIR="$TMPDIR"} \
    setarch "$(uname -m)" -R sh -c "$command" >"$drive_c/undo-line.out" 2>&1 ||
    fail "the undo line failed: $command: $(cat "$drive_c/undo-line.out")"
rm -f "$drive_c/undo-line.out"
for key in unreal ut2k3; do
    "$wine" regedit /E "C:\\after-$key.reg" "HKEY_CLASSES_ROOT\\$key" >/dev/null 2>&1
    cmp "$drive_c/before-$key.reg" "$drive_c/after-$key.reg" || {
        diff <(iconv -f UTF-16 -t UTF-8 "$drive_c/before-$key.reg") <(iconv -f UTF-16 -t UTF-8 "$drive_c/after-$key.reg") >&2
        fail "$key is not as it was before the first patch"
    }
done
rm -f "$drive_c"/before-*.reg "$drive_c"/after-*.reg
test_done "two patches, then the undo file through Wine's regedit"
