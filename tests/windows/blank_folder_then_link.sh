#!/usr/bin/env bash
# End to end under Wine, for a game folder with a blank: "C:\My Games\UT2003",
# with a program planted at C:\My.exe, which Windows would start for an
# unquoted command. The folder is typed and the patch clicked for real; the
# command is written quoted, a leftover of a killed copy is removed, a link
# opened through Wine's own shell reaches the game with exactly its address,
# and the planted program never runs. A link refused by the handler ends it
# with a non-zero status.
#
#   blank_folder_then_link.sh VELQOR_EXE FAKE_GAME_EXE SCREENSHOT_FOLDER
#
# Expects WINEPREFIX (a prefix with Managed=N for the X11 driver), a running
# wineserver for it, and DISPLAY. Exits non-zero on the first failure.
source "$(dirname "$0")/../lib/wine.sh"
velqor_exe=$1
fake_game=$2
shots=$3
mkdir -p "$shots"

step "UT2003 in C:\\My Games\\UT2003, a planted C:\\My.exe, a leftover of a killed copy"
system="$drive_c/My Games/UT2003/system"
rm -rf "$drive_c/My Games" "$drive_c/velqor" "$drive_c/My.exe" "$drive_c/launch.log"
mkdir -p "$system" "$drive_c/velqor"
cp "$fake_game" "$system/UT2003.exe"
cp "$fake_game" "$drive_c/My.exe"  # it would log to C:\launch.log
cp "$velqor_exe" "$drive_c/velqor/velqor.exe"
head -c 1000 "$velqor_exe" > "$system/velqor.exe.velqor-copy-0123456789abcdef"
"$wine" reg delete 'HKCR\ut2k3' /f >/dev/null 2>&1 || true
# Unreal Tournament in the default folder, unreal:// taken by another game.
rm -rf "$drive_c/unrealtournament" "$drive_c/old place"
mkdir -p "$drive_c/unrealtournament/system"
cp "$fake_game" "$drive_c/unrealtournament/system/UnrealTournament.exe"
"$wine" reg add 'HKCR\unreal\shell\open\command' /ve /d 'C:\elsewhere\System\UT2003.exe "%1"' /f >/dev/null 2>&1

step "start velqor.exe, type the folder, click !!! Patch !!!"
start_velqor

# Patches with the folder typed into pathut2k3 and leaves the message box's
# screenshot.
patch_with() {
    type_into pathut2k3 "$1"
    patch_and_read "$2"
}

step "a relative folder and a folder without the game: unreal:// is re-pointed, ut2k3:// not written"
for refused in 'My Games\UT2003|wine-refused-folder.png' 'C:\My Games\UT2004|wine-no-ut2003.png'; do
    patch_with "${refused%%|*}" "${refused#*|}"
    "$wine" reg query 'HKCR\ut2k3' >/dev/null 2>&1 && fail "a refused patch wrote the ut2k3 key"
done
[ -f "$system/velqor.exe" ] && fail "a refused patch copied the handler"
expect_value 'HKCR\unreal\Shell\open\command' '' 'c:\unrealtournament\System\unrealtournament.exe "%1"'

step "another folder's ut2k3 registration and an empty UT folder"
mkdir -p "$drive_c/old place/system"
cp "$velqor_exe" "$drive_c/old place/system/velqor.exe"
"$wine" reg add 'HKCR\ut2k3\Shell\open\command' /ve /d '"C:\old place\system\velqor.exe" "%1"' /f >/dev/null 2>&1
type_into pathut ''

step "the folder with a blank"
patch_with 'C:\My Games\UT2003' wine-blank-folder-done.png
sleep 0.5
import -window "$main" -strip "$shots/wine-blank-folder-main.png"
close_velqor

step "the command is quoted, the copy whole, the leftover gone"
expect_value 'HKCR\ut2k3\Shell\open\command' '' '"C:\My Games\UT2003\system\velqor.exe" "%1"'
expect_value 'HKCR\ut2k3\DefaultIcon' '' 'C:\My Games\UT2003\help\Unreal.ico'
cmp "$velqor_exe" "$system/velqor.exe" || fail "the handler copy differs from velqor.exe"
leftovers=$(ls "$system" | grep velqor-copy || true)
[ -z "$leftovers" ] || fail "leftovers of a copy remain: $leftovers"

step "open ut2k3://127.0.0.1:7777/ through Wine's shell"
log="$system/launch.log"
shell_open_link 'ut2k3://127.0.0.1:7777/' "$log"
grep -qx 'arguments=127.0.0.1:7777' "$log" || fail "the game's arguments are not exactly 127.0.0.1:7777"
grep -qix 'command="c:\\My Games\\UT2003\\system\\UT2003.exe" 127.0.0.1:7777' "$log" ||
    fail "the game was not started by its quoted path in the handler copy's folder"

step "a link that the handler refuses ends it with a non-zero status"
"$wine" 'C:\My Games\UT2003\system\velqor.exe' '"ut2k3://127.0.0.1:7777/ -log"' >/dev/null 2>&1 &
refused_pid=$!
box=$(find_window velqor) || fail "no message for a refused link"
sleep 0.5
import -window "$box" -strip "$shots/wine-refused-link.png"
close_window "$box"
status=0
wait "$refused_pid" || status=$?
[ "$status" -ne 0 ] || fail "a refused link ended with status 0"

step "a 1 MB command value: the main window opens and shows it clipped"
reg_file="$drive_c/long.reg"
{ printf 'REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\ut2k3\\Shell\\open\\command]\r\n@="'
  head -c 1048576 /dev/zero | tr '\0' x
  printf '"\r\n'; } > "$reg_file"
"$wine" regedit /s 'C:\long.reg' || fail "regedit could not import the long value"
[ "$(reg_value 'HKCR\ut2k3\Shell\open\command' '' | wc -c)" -gt 1000000 ] || fail "the long value was not stored"
start_velqor
sleep 0.5
import -window "$main" -strip "$shots/wine-long-value.png"
close_velqor
rm -f "$reg_file"

sleep 0.5
[ ! -e "$drive_c/launch.log" ] || fail "the planted C:\\My.exe ran: $(tr -d '\r' <"$drive_c/launch.log")"
test_done "a folder with a blank, quoted, patched and linked; the planted program never ran"
