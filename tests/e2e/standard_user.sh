#!/usr/bin/env bash
# A standard Windows user, who may read the machine's classes but not change
# them: the machine holds unreal:// pointing at UT2003, as UT2003's installer
# leaves it. One real click on "!!! Patch !!!" registers both schemes in the
# user's own classes; ut2k3:// links then reach UT2003 with exactly the
# address, unreal:// links reach Unreal Tournament, and the machine's keys are
# as they were. Leaves screenshots of the closing message and of the main
# window after it in SHOTS (the fourth argument) when given.
source "$(dirname "$0")/../lib/stand-in.sh"
velqor=$1 open=$2 reg=$3 shots=${4:-}
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
throwaway_root standard
export VELQOR_SYSTEM_ROOT=$root

# Fake installs of both games; each logs its arguments.
c=$root/drive_c
mkdir -p "$c/unrealtournament/system" "$c/ut2003/system"
for game in "unrealtournament/system/UnrealTournament.exe" "ut2003/system/UT2003.exe"; do
  printf '#!/bin/sh\nprintf "%%s|%%s\\n" "$#" "$1" >> "%s/%s.log"\n' "$root" "$(basename "$game" .exe)" > "$c/$game"
  chmod +x "$c/$game"
done

# The machine's classes, written while the root still stands for an administrator.
machine='HKLM\Software\Classes'
"$reg" set "$machine\\unreal" "" "URL:Unreal Tournament 2003 Protocol"
"$reg" set "$machine\\unreal" "URL Protocol" ""
"$reg" set "$machine\\unreal\\shell\\open\\command" "" 'c:\ut2003\System\UT2003.exe "%1"'
"$reg" user standard
[ "$("$reg" user)" = standard ] || fail "the root does not stand for a standard user"

"$velqor" 2>"$root/velqor.err" & pid=$!
program_output "$root/velqor.err"
main=$(wait_window '^Velqor$') || fail "the main window did not open"
patch_and_read "$main" standard-user-message.png
if [ -n "$shots" ]; then sleep 0.3; import -window "$main" "$shots/standard-user-main.png"; fi
end_child "$pid"; pid=
# The twelve values, in the user's own classes.
user='HKCU\Software\Classes'
expect_value "$user\\unreal" '' 'URL:Unreal Tournament Protocol'
expect_value "$user\\unreal" 'URL Protocol' ''
expect_value "$user\\unreal\\shell" '' 'open'
expect_value "$user\\unreal\\DefaultIcon" '' 'c:\unrealtournament\help\Unreal.ico'
expect_value "$user\\unreal\\Shell\\open" '' '&Play this UT level'
expect_value "$user\\unreal\\Shell\\open\\command" '' 'c:\unrealtournament\System\unrealtournament.exe "%1"'
expect_value "$user\\ut2k3" '' 'URL:Unreal Tournament 2003 Protocol'
expect_value "$user\\ut2k3" 'URL Protocol' ''
expect_value "$user\\ut2k3\\DefaultIcon" '' 'c:\ut2003\help\Unreal.ico'
expect_value "$user\\ut2k3\\Shell" '' 'Open'
expect_value "$user\\ut2k3\\Shell\\open" '' '&Play this UT2003 level'
expect_value "$user\\ut2k3\\Shell\\open\\command" '' 'c:\ut2003\system\velqor.exe "%1"'
# The machine's, as they were; HKEY_CLASSES_ROOT shows this user his own.
expect_value "$machine\\unreal" '' 'URL:Unreal Tournament 2003 Protocol'
expect_value "$machine\\unreal\\shell\\open\\command" '' 'c:\ut2003\System\UT2003.exe "%1"'
"$reg" has "$machine\\ut2k3" && fail "a ut2k3 key was made in the machine's classes"
"$reg" has "$machine\\unreal\\DefaultIcon" && fail "the machine's unreal key was changed"
expect_value 'unreal\shell\open\command' '' 'c:\unrealtournament\System\unrealtournament.exe "%1"'
cmp -s "$velqor" "$c/ut2003/system/velqor.exe" || fail "the handler copy is not the program"

# Links, opened as the shell opens them.
wait_log() {  # wait_log NAME EXPECTED
  for _ in $(seq 100); do [ -s "$root/$1.log" ] && break; sleep 0.1; done
  [ "$(cat "$root/$1.log" 2>/dev/null)" = "$2" ] ||
    fail "$1 got '$(cat "$root/$1.log" 2>/dev/null)', expected '$2'"
}
env -u DISPLAY "$open" "ut2k3://127.0.0.1:7777/"
wait_log UT2003 "1|127.0.0.1:7777"
env -u DISPLAY "$open" "unreal://127.0.0.1:7778/"
wait_log UnrealTournament '1|"unreal://127.0.0.1:7778/"'

# The undo file takes the user's registrations away again, and the machine's
# classes stay as they were.
"$reg" export 'HKLM\Software\Classes' "$root/machine-after-patch.reg"
# A standard user's patch keeps it in the user's own application data.
undo=("$c"/users/*/AppData/Local/Velqor/velqor-undo.reg)
[ -f "${undo[0]}" ] && [ ${#undo[@]} = 1 ] || fail "no undo file in the user's own folder: ${undo[*]}"
[ ! -e "$c/ut2003/system/velqor-undo.reg" ] || fail "an undo file beside the game"
"$reg" import "${undo[0]}" || fail "the undo file could not be imported"
for key in unreal ut2k3; do
  "$reg" has "$user\\$key" && fail "the user's $key is still there after the undo"
done
"$reg" export 'HKLM\Software\Classes' "$root/machine-after-undo.reg"
cmp -s "$root/machine-after-patch.reg" "$root/machine-after-undo.reg" || fail "the undo changed the machine's classes"
expect_value 'unreal\shell\open\command' '' 'c:\ut2003\System\UT2003.exe "%1"'
"$reg" has ut2k3 && fail "ut2k3 is still registered after the undo"
test_done "standard user: per-user registrations, links to both games, undo"
