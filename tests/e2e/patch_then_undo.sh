#!/usr/bin/env bash
# The undo file, checked by an export before and after: the unreal scheme as
# UT2003's installer leaves it and a broken ut2k3, two patches through the
# real window (another UT folder the second time), then the undo line of the
# closing message, copied from the box and run in a new shell as printed,
# gives back both keys byte for byte. Leaves the screenshot
# of the closing message in SHOTS (the fourth argument) when given.
source "$(dirname "$0")/../lib/stand-in.sh"
velqor=$1 reg=$2 shots=${3:-}
[ -n "${DISPLAY:-}" ] || fail "this test needs an X display, e.g. Xvfb"
throwaway_root undo
# A root whose path needs quoting, as the undo line must quote it.
export VELQOR_SYSTEM_ROOT="$root/the player's root"
c=$VELQOR_SYSTEM_ROOT/drive_c
[ -z "$shots" ] || mkdir -p "$shots"

mkdir -p "$c/unrealtournament/system" "$c/ut second/system" "$c/ut2003/system"
echo game > "$c/unrealtournament/system/UnrealTournament.exe"
echo game > "$c/ut second/system/UnrealTournament.exe"
echo game > "$c/ut2003/system/UT2003.exe"
"$reg" set unreal "" "URL:Unreal Tournament 2003 Protocol"
"$reg" set unreal "URL Protocol" ""
"$reg" set 'unreal\DefaultIcon' "" 'C:\UT2003\Help\Unreal.ico'
"$reg" set 'unreal\shell\open\command' "" 'C:\UT2003\System\UT2003.exe "%1"'
# Half a registration, pointing at a program that is gone.
"$reg" set ut2k3 "" "URL:Unreal Tournament 2003 Protocol"
"$reg" setx 'ut2k3\shell\open\command' "" '%SystemDrive%\gone\velqor.exe "%1"'
for key in unreal ut2k3; do "$reg" export "$key" "$root/before-$key.reg"; done

"$velqor" 2>"$root/velqor.err" & pid=$!
program_output "$root/velqor.err"
main=$(wait_window '^Velqor$') || fail "the main window did not open"
patch_and_read "$main" undo-saved.png
undo=$c/ProgramData/Velqor/velqor-undo.reg
[ -f "$undo" ] || fail "no undo file after the patch"
[ ! -e "$c/ut2003/system/velqor-undo.reg" ] || fail "an undo file beside the game"
[ "$("$reg" get 'unreal\shell\open\command')" = 'c:\unrealtournament\System\unrealtournament.exe "%1"' ] ||
  fail "the patch did not re-point unreal"
first=$(md5sum < "$undo")
type_folder "$main" 'c:\ut second' pathut
patch_and_read "$main" undo-second.png
[ "$("$reg" get 'unreal\shell\open\command')" = '"c:\ut second\System\unrealtournament.exe" "%1"' ] ||
  fail "the second patch did not re-point unreal"
[ "$(md5sum < "$undo")" = "$first" ] || fail "the second patch changed what the first one saved"
end_child "$pid"; pid=

# The undo line of the closing message, pasted into a new terminal: no
# VELQOR_SYSTEM_ROOT, velqor-reg not on PATH, another folder.
command=$(undo_command)
[ -n "$command" ] || fail "the closing message gives no command to put it back: $message"
said=$(cd / && env -i PATH=/usr/bin:/bin HOME="$root" sh -c "$command") || fail "the undo line failed: $command"
grep -qF "imported $undo into the system root $VELQOR_SYSTEM_ROOT:" <<<"$said" ||
  fail "the import did not say what it put back: $said"
grep -qF '  [-HKEY_CLASSES_ROOT\ut2k3\DefaultIcon] removed, with all below it' <<<"$said" ||
  fail "the import did not name the key it removed: $said"
for key in unreal ut2k3; do
  "$reg" export "$key" "$root/after-$key.reg"
  cmp "$root/before-$key.reg" "$root/after-$key.reg" || {
    diff <(iconv -f UTF-16 -t UTF-8 "$root/before-$key.reg") <(iconv -f UTF-16 -t UTF-8 "$root/after-$key.reg") >&2
    fail "$key is not as it was before the first patch"
  }
done
test_done "two patches, then the undo file"
