#!/usr/bin/env bash
# The whole road: patch through the real window, then open ut2k3 links as the
# shell does. The fake game beside the handler copy must start with exactly the
# link's address, minimized, and a hostile link must start nothing.
source "$(dirname "$0")/../lib/stand-in.sh"
velqor=$1 open=$2 reg=$3
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
throwaway_root e2e
export VELQOR_SYSTEM_ROOT=$root

# Fake installs of both games. The game logs its arguments and window style.
c=$root/drive_c
mkdir -p "$c/unrealtournament/system" "$c/ut2003/system" "$c/Downloads"
echo game > "$c/unrealtournament/system/UnrealTournament.exe"
cat > "$c/ut2003/system/UT2003.exe" <<GAME
#!/bin/sh
printf '%s|%s|%s\n' "\$#" "\$1" "\$VELQOR_WINDOW_STYLE" >> "$root/game.log"
GAME
chmod +x "$c/ut2003/system/UT2003.exe"
# UT2003 was installed last and took the unreal scheme.
"$reg" set unreal "" "URL:Unreal Tournament Protocol"
"$reg" set 'unreal\shell\open\command' "" 'c:\ut2003\System\UT2003.exe "%1"'

# A download saved under another name still installs a working handler.
cp "$velqor" "$c/Downloads/velqor (1).exe"
"$c/Downloads/velqor (1).exe" 2>"$root/velqor.err" & pid=$!
program_output "$root/velqor.err"

main=$(wait_window '^Velqor$') || fail "the main window did not open"
patch_and_read "$main"

expect_value 'unreal' '' 'URL:Unreal Tournament Protocol'
expect_value 'unreal\Shell\open\command' '' 'c:\unrealtournament\System\unrealtournament.exe "%1"'
expect_value 'ut2k3' '' 'URL:Unreal Tournament 2003 Protocol'
expect_value 'ut2k3' 'URL Protocol' ''
expect_value 'ut2k3\DefaultIcon' '' 'c:\ut2003\help\Unreal.ico'
expect_value 'ut2k3\Shell' '' 'Open'
expect_value 'ut2k3\Shell\open' '' '&Play this UT2003 level'
expect_value 'ut2k3\Shell\open\command' '' 'c:\ut2003\system\velqor.exe "%1"'
cmp -s "$velqor" "$c/ut2003/system/velqor.exe" || fail "the handler copy is not the program"
end_child "$pid"; pid=

# A clicked link: the handler copy starts the game with the address alone.
env -u DISPLAY "$open" "ut2k3://127.0.0.1:7777/"
for _ in $(seq 100); do [ -s "$root/game.log" ] && break; sleep 0.1; done
[ "$(cat "$root/game.log" 2>/dev/null)" = "1|127.0.0.1:7777|2" ] ||
  fail "the game got '$(cat "$root/game.log" 2>/dev/null)', expected '1|127.0.0.1:7777|2'"

# A link whose quote closes "%1" to add a switch starts nothing.
env -u DISPLAY "$open" 'ut2k3://127.0.0.1:7777/" -log "' 2> "$root/hostile.err"
for _ in $(seq 100); do grep -q "no valid address" "$root/hostile.err" && break; sleep 0.1; done
grep -q "The link holds no valid address." "$root/hostile.err" || fail "no message for a hostile link"
[ "$(wc -l < "$root/game.log")" -eq 1 ] || fail "a hostile link started the game"

# A scheme nobody registered.
if env -u DISPLAY "$open" "nothing://x" 2> "$root/none.err"; then fail "an unregistered scheme was opened"; fi
grep -q 'no program is registered' "$root/none.err" || fail "no clear error for an unregistered scheme"
# Started with a link from a folder without the game: a clear error, and the end.
if env -u DISPLAY "$velqor" "ut2k3://127.0.0.1:7777/" 2> "$root/nogame.err"; then fail "no error without a game"; fi
grep -q 'File not found' "$root/nogame.err" || fail "no clear error without a game: $(cat "$root/nogame.err")"
test_done "patch, link and hostile link"
