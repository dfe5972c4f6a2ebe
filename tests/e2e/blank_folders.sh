#!/usr/bin/env bash
# Folders with blanks and wrong folders, through the real window and the real
# store: UT2003 in "c:\my games\ut2003" with a program planted at c:\my that
# must never run; a registration left unquoted by an older patch is written
# anew; a link then reaches the game with exactly its address. A wrong folder
# and a missing game are refused with a message and change nothing. Leaves the
# screenshots of the messages in SHOTS (the fourth argument) when given.
source "$(dirname "$0")/../lib/stand-in.sh"
velqor=$1 open=$2 reg=$3 shots=${4:-}
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
throwaway_root blank
export VELQOR_SYSTEM_ROOT=$root

c=$root/drive_c
game="$c/my games/ut2003/system"
mkdir -p "$c/unrealtournament/system" "$game"
echo game > "$c/unrealtournament/system/UnrealTournament.exe"
cat > "$game/UT2003.exe" <<GAME
#!/bin/sh
printf '%s|%s\n' "\$#" "\$1" >> "$root/game.log"
GAME
# What Windows would start for an unquoted c:\my games\...: it must never run.
for planted in "$c/my" "$c/my.exe"; do
  printf '#!/bin/sh\necho "$0 $*" >> "%s/planted.log"\n' "$root" > "$planted"
  chmod +x "$planted"
done
chmod +x "$game/UT2003.exe"
# An older patch left an unquoted command behind, with all six values.
"$reg" set ut2k3 "" "URL:Unreal Tournament 2003 Protocol"
"$reg" set ut2k3 "URL Protocol" ""
"$reg" set 'ut2k3\DefaultIcon' "" 'c:\my games\ut2003\help\Unreal.ico'
"$reg" set 'ut2k3\Shell' "" "Open"
"$reg" set 'ut2k3\Shell\open' "" "&Play this UT2003 level"
"$reg" set 'ut2k3\Shell\open\command' "" 'c:\my games\ut2003\system\velqor.exe "%1"'
cp "$velqor" "$game/velqor.exe"

[ -z "$shots" ] || mkdir -p "$shots"

"$velqor" 2>"$root/velqor.err" & pid=$!
program_output "$root/velqor.err"
main=$(wait_window '^Velqor$') || fail "the main window did not open"

# A relative folder is refused, and nothing changes.
before=$("$reg" get 'ut2k3\Shell\open\command' "")
type_folder "$main" 'my games\ut2003'
patch_and_read "$main" refused-relative.png
[ "$("$reg" get 'ut2k3\Shell\open\command' "")" = "$before" ] || fail "a refused folder changed the store"
"$reg" has unreal && fail "the unreal scheme was created"

# A folder without the game: unreal:// is still pointed back at Unreal
# Tournament, the message says so, and ut2k3:// is left as it was.
"$reg" set 'unreal\shell\open\command' "" 'c:\ut2003\System\UT2003.exe "%1"'
type_folder "$main" 'c:\my games\ut2004'
patch_and_read "$main" no-ut2003.png
[ -z "$shots" ] || import -window "$main" "$shots/main-no-ut2003.png"
[ "$("$reg" get 'ut2k3\Shell\open\command' "")" = "$before" ] || fail "a missing game changed ut2k3://"
got=$("$reg" get 'unreal\shell\open\command' "")
[ "$got" = 'c:\unrealtournament\System\unrealtournament.exe "%1"' ] || fail "unreal:// was not re-pointed: '$got'"
[ -f "$c/ProgramData/Velqor/velqor-undo.reg" ] || fail "no undo file in the administrators' folder"
[ ! -e "$c/unrealtournament/system/velqor-undo.reg" ] || fail "an undo file beside Unreal Tournament"

# The folder with a blank: the command is written anew, quoted.
type_folder "$main" 'c:\my games\ut2003'
patch_and_read "$main" well-done.png
[ -z "$shots" ] || import -window "$main" "$shots/main-after.png"
got=$("$reg" get 'ut2k3\Shell\open\command' "")
[ "$got" = '"c:\my games\ut2003\system\velqor.exe" "%1"' ] || fail "the command is '$got'"

# No Unreal Tournament in its folder while unreal:// is registered: the rest
# is done, and the closing message says what was left.
"$reg" set 'unreal\shell\open\command' "" 'c:\ut2003\System\UT2003.exe "%1"'
type_folder "$main" 'c:\no ut here' pathut
patch_and_read "$main" unreal-left.png
[ "$("$reg" get 'unreal\shell\open\command' "")" = 'c:\ut2003\System\UT2003.exe "%1"' ] ||
  fail "unreal:// was changed without Unreal Tournament"

# An empty UT folder: ut2k3:// is set up all the same, and a registration
# that an earlier patch left in another folder is replaced.
mkdir -p "$c/old place/system"
cp "$velqor" "$c/old place/system/velqor.exe"
"$reg" set 'ut2k3\Shell\open\command' "" '"c:\old place\system\velqor.exe" "%1"'
type_folder "$main" '' pathut
patch_and_read "$main" empty-ut-folder.png
got=$("$reg" get 'ut2k3\Shell\open\command' "")
[ "$got" = '"c:\my games\ut2003\system\velqor.exe" "%1"' ] || fail "the other folder's command stayed: '$got'"
end_child "$pid"; pid=

# A clicked link reaches the game with exactly its address.
env -u DISPLAY "$open" "ut2k3://127.0.0.1:7777/"
for _ in $(seq 100); do [ -s "$root/game.log" ] && break; sleep 0.1; done
[ "$(cat "$root/game.log" 2>/dev/null)" = "1|127.0.0.1:7777" ] ||
  fail "the game got '$(cat "$root/game.log" 2>/dev/null)', expected '1|127.0.0.1:7777'"

# Link mode that refuses a link ends with a non-zero status.
status=0
env -u DISPLAY "$game/velqor.exe" '"ut2k3://127.0.0.1:7777/ -log"' 2>/dev/null || status=$?
[ "$status" -ne 0 ] || fail "a refused link ended with status 0"
sleep 0.5
[ ! -e "$root/planted.log" ] || fail "the planted program ran: $(cat "$root/planted.log")"
[ "$(wc -l < "$root/game.log")" -eq 1 ] || fail "the game was started more than once"
test_done "folders with blanks and wrong folders"
