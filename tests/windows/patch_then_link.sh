#!/usr/bin/env bash
# End to end under Wine: velqor.exe patches a machine with both games for real
# (the button is clicked with the mouse), then a ut2k3 link opened through
# Wine's own shell reaches the game through the handler copy.
#
#   patch_then_link.sh VELQOR_EXE FAKE_GAME_EXE SCREENSHOT_FOLDER
#
# Expects WINEPREFIX (a prefix with Managed=N for the X11 driver), a running
# wineserver for it, and DISPLAY. Exits non-zero on the first failure.
source "$(dirname "$0")/../lib/wine.sh"
velqor_exe=$1
fake_game=$2
shots=$3
mkdir -p "$shots"

step "fake installs of both games, velqor.exe elsewhere, the unreal scheme of the last game installed"
fake_installs "$velqor_exe" "$fake_game"

step "start velqor.exe"
start_velqor

step "click !!! Patch !!!"
patch_and_read

step "screenshots of both windows"
sleep 0.5
import -window "$main" -strip "$shots/wine-main-window.png"
click_control "$main" info
info=$(find_window Information) || fail "Info did not open the information window"
sleep 0.5
import -window "$info" -strip "$shots/wine-info-window.png"
close_window "$info"
title_gone Information || fail "the information window did not close"
close_velqor

step "the registry, as wine reg query shows it"
expect_value 'HKCR\unreal' '' 'URL:Unreal Tournament Protocol'
expect_value 'HKCR\unreal' 'URL Protocol' ''
expect_value 'HKCR\unreal\shell' '' 'open'
expect_value 'HKCR\unreal\DefaultIcon' '' 'c:\unrealtournament\help\Unreal.ico'
expect_value 'HKCR\unreal\Shell\open' '' '&Play this UT level'
expect_value 'HKCR\unreal\Shell\open\command' '' 'c:\unrealtournament\System\unrealtournament.exe "%1"'
expect_value 'HKCR\ut2k3' '' 'URL:Unreal Tournament 2003 Protocol'
expect_value 'HKCR\ut2k3' 'URL Protocol' ''
expect_value 'HKCR\ut2k3\DefaultIcon' '' 'c:\ut2003\help\Unreal.ico'
expect_value 'HKCR\ut2k3\Shell' '' 'Open'
expect_value 'HKCR\ut2k3\Shell\open' '' '&Play this UT2003 level'
expect_value 'HKCR\ut2k3\Shell\open\command' '' 'c:\ut2003\system\velqor.exe "%1"'

step "the handler copy"
cmp "$velqor_exe" "$drive_c/ut2003/system/velqor.exe" || fail "the handler copy differs from velqor.exe"

step "open ut2k3://127.0.0.1:7777/ through Wine's shell"
log="$drive_c/ut2003/system/launch.log"
shell_open_link 'ut2k3://127.0.0.1:7777/' "$log"
grep -qx 'arguments=127.0.0.1:7777' "$log" || fail "the game's arguments are not exactly 127.0.0.1:7777"
grep -qx 'show=2' "$log" || fail "the game was not started minimized (wShowWindow 2)"
grep -qix 'command=c:\\ut2003\\system\\UT2003.exe 127.0.0.1:7777' "$log" ||
    fail "the game was not started from the handler copy's folder"

step "links with %1, %* and %~ of their own through Wine's shell, as a Windows browser hands them on"
# The shell puts the link in the place of the command's "%1" once; nothing in
# the link is read as a placeholder.
for link in 'ut2k3://x/%1' 'ut2k3://x/%*' 'ut2k3://x/%~dp0%~1%2'; do
    shell_open_link "$link" "$log" >/dev/null
    address=$(sed 's|^ut2k3://||; s|/||g' <<<"$link")
    tr -d '\r' <"$log" | grep -qxF "arguments=$address" || fail "$link: the game got $(grep arguments= "$log")"
    echo "   $link: arguments=$address"
done
# Windows expands %NAME% in the file of ShellExecuteEx only with
# SEE_MASK_DOENVSUBST (its documentation of SHELLEXECUTEINFO); Wine 8 expands
# it always (dlls/shell32/shlexec.c, SHELL_execute), before the handler runs.
check_begin "ut2k3://x/?n=%VELQOR_CANARY% through Wine's shell"
skip "Wine's ShellExecuteEx expands environment references in every link"
test_done "patch, registry, handler copy and links through the shell"
