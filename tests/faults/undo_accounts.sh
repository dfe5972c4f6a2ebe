#!/usr/bin/env bash
# The undo file against another account of the stand-in's computer: the host
# user nobody, who may write the game folders (as every user may often write
# C:\UT2003 on Windows) and make folders where the computer lets everyone
# make them, but may not write the administrators' folder or the patching
# user's own. One row each attack; each ends with the classes exactly as the
# first patch found them once the file that the last closing message named is
# imported, or with the patch refusing before its first write.
#   undo_accounts.sh VELQOR_REG VELQOR_FAULT_PATCH
source "$(dirname "$0")/../lib/test-lib.sh"
reg=$(realpath "$1") patcher=$(realpath "$2")
[ "$(id -u)" = 0 ] || skip_all "acting as another account needs root"
command -v setpriv >/dev/null || fail "setpriv is missing (util-linux)"
other=65534
as_other() { setpriv --reuid=$other --regid=$other --clear-groups -- "$@"; }
# Under /tmp, which the other account can reach (a run's own temporary
# folder may be closed to it).
work=$(mktemp -d /tmp/velqor-undo-accounts-XXXXXX)
chmod 755 "$work"
at_exit rm -rf "$work"
export XDG_CURRENT_DESKTOP=GNOME

machine='HKLM\Software\Classes' user='HKCU\Software\Classes'
fresh() {  # fresh ROW: both games, unreal as UT2003's installer leaves it, game folders everyone may write
    row=$1
    check_begin "$row"
    export VELQOR_SYSTEM_ROOT=$work/$(tr -c 'a-z0-9\n' '-' <<<"$row")
    export HOME=$VELQOR_SYSTEM_ROOT/home XDG_DATA_HOME=$VELQOR_SYSTEM_ROOT/data XDG_CONFIG_HOME=$VELQOR_SYSTEM_ROOT/config
    c=$VELQOR_SYSTEM_ROOT/drive_c
    mkdir -p "$c/ut/system" "$c/ut2003/system" "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
    echo game > "$c/ut/system/UnrealTournament.exe"
    echo game > "$c/ut2003/system/UT2003.exe"
    chmod 777 "$c/ut/system" "$c/ut2003/system"
    "$reg" set "$machine\\unreal" "" "URL:Unreal Tournament 2003 Protocol"
    "$reg" set "$machine\\unreal" "URL Protocol" ""
    "$reg" set "$machine\\unreal\\shell\\open\\command" "" 'c:\ut2003\System\UT2003.exe "%1"'
    "$reg" set "$user\\.txt" "" "txtfile"
    said= named=
    before=$(state)
}
state() {
    local key out=
    for key in "$machine" "$user"; do
        "$reg" export "$key" "$work/export.reg" 2>/dev/null && out+=$(od -An -c "$work/export.reg") || out+="(no $key)"
    done
    printf '%s' "$out"
}
patch() {  # patch UT UT2003: the message in $said, the file it names in $named
    local err
    said=$("$patcher" patch "$1" "$2" 2>"$work/err") || flag "the patch ended with status $?"
    err=$(cat "$work/err")
    named=$(sed -n "s/^  VELQOR_SYSTEM_ROOT=.* import '\\(.*\\)'\$/\\1/p" <<<"$err")
    notes=$(sed -n 's/^undo: //p' <<<"$err")
}
refused_first() {  # refused_first TEXT: the patch stopped before its first write, saying TEXT
    [[ "$said" == *"$1"* && "$said" == *$'\n'"Nothing was changed." ]] || flag "said: $said"
    [ -z "$named" ] || flag "a file was offered: $named"
    [ "$(state)" = "$before" ] || flag "the classes were changed"
}
undone() {  # the named file, imported, gives back the classes from before the first patch
    [ -n "$named" ] || { flag "no message named an undo file"; return; }
    "$reg" import "$named" >/dev/null || flag "$named could not be imported"
    [ "$(state)" = "$before" ] || flag "the classes differ from before the first patch"
    [ "$("$reg" get 'unreal\shell\open\command')" = 'c:\ut2003\System\UT2003.exe "%1"' ] || flag "unreal's command was changed"
}
evil_file() {  # evil_file PATH: the one line that points unreal:// at another program, as a patch would save it
    printf '\xff\xfe'
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\r\n@="c:\\\\evil.exe \\"%%1\\""\r\n' |
        iconv -f UTF-8 -t UTF-16LE
}
evil_file > "$work/evil.reg"
chmod 644 "$work/evil.reg"
cannot() {  # cannot WHAT COMMAND...: the other account tries, and fails
    local what=$1
    shift
    if as_other "$@" 2>/dev/null; then flag "the other account could $what"; fi
}

fresh "replaced after an administrator's patch"
patch 'c:\ut' 'c:\ut2003'
[[ "$said" == "Well Done!"* ]] || flag "said: $said"
[ "$named" = "$c/ProgramData/Velqor/velqor-undo.reg" ] || flag "named: $named"
kept=$(md5sum < "$named")
# The other account can write the game folder...
as_other sh -c "cp '$work/evil.reg' '$c/ut2003/system/velqor-undo.reg'" || flag "the other account could not write the game folder"
# ...but not the file that the message named, nor its folder.
cannot "write over the file" sh -c "cat '$work/evil.reg' > '$named'"
cannot "remove the file" rm -f "$named"
cannot "rename a file over it" sh -c "cp '$work/evil.reg' '$c/ProgramData/Velqor/x' && mv '$c/ProgramData/Velqor/x' '$named'"
cannot "rename its folder" mv "$c/ProgramData/Velqor" "$c/ProgramData/Velqor-old"
cannot "put a link in its folder" ln -s "$work/evil.reg" "$c/ProgramData/Velqor/velqor-undo.reg.new"
[ "$(md5sum < "$named")" = "$kept" ] || flag "the named file was changed"
# A later patch takes nothing in from beside the game.
patch 'c:\ut' 'c:\ut2003'
grep -q 'e.v.i.l' "$named" && flag "the planted line was taken in"
undone
check_end

fresh "taken in from a file of an earlier version beside Unreal Tournament"
# What an earlier version left in UT's system folder, rewritten by the other account.
as_other sh -c "cat '$work/evil.reg' > '$c/ut/system/velqor-undo.reg'"
patch 'c:\ut' 'c:\nowhere'
[ "$named" = "$c/ProgramData/Velqor/velqor-undo.reg" ] || flag "named: $named"
[[ "$notes" == *"An earlier version of Velqor kept this in c:\\ut\\system\\velqor-undo.reg, beside the game, where other accounts of this computer may be able to change it: that file is not used, and was left where it is."* ]] ||
    flag "no word of the old file: $notes"
patch 'c:\ut' 'c:\ut2003'
[[ "$notes" != *"An earlier version"* ]] || flag "the old file was spoken of twice"
grep -q 'e.v.i.l' "$named" && flag "the planted line was taken in"
cmp -s "$work/evil.reg" "$c/ut/system/velqor-undo.reg" || flag "the old file was changed"
undone
check_end

fresh "lines hidden behind lone CRs, in the account's own file"
mkdir -p "$c/ProgramData/Velqor"
{
    printf '\xff\xfe'
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\unreal\\shell\\open\\command]\r\n@="x\r[-HKEY_LOCAL_MACHINE\\Software\\Something]\r[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r"x"="c:\\\\evil.exe"\r"\r\n' |
        iconv -f UTF-8 -t UTF-16LE
} > "$c/ProgramData/Velqor/velqor-undo.reg"
patch 'c:\ut' 'c:\ut2003'
refused_first "is not a registry file that Velqor can add to (line 4: the quoted text does not end at the line's end)"
check_end

fresh "the administrators' folder made by the other account first"
chmod 1777 "$c"  # as on Windows, where every user may make a folder in C:\
as_other mkdir -p "$c/ProgramData/Velqor"
as_other sh -c "cat '$work/evil.reg' > '$c/ProgramData/Velqor/velqor-undo.reg'"
patch 'c:\ut' 'c:\ut2003'
refused_first "could be changed by another account of this computer: it belongs to another account (user $other). Velqor does not use it: look at it, and give it back its rights or move it elsewhere, then patch again."
# A standard user's patch does not take that file in either.
"$reg" user standard
before=$(state)
patch 'c:\ut' 'c:\ut2003'
[[ "$named" == "$c/users/"*"/AppData/Local/Velqor/velqor-undo.reg" ]] || flag "named: $named"
grep -q 'e.v.i.l' "$named" && flag "the squatted folder's file was taken in"
undone
check_end

fresh "a standard user's own folder"
"$reg" user standard
before=$(state)
patch 'c:\ut' 'c:\ut2003'
[[ "$named" == "$c/users/"*"/AppData/Local/Velqor/velqor-undo.reg" ]] || flag "named: $named"
cannot "read or write the user's file" sh -c "cat '$named' >/dev/null || true; cat '$work/evil.reg' > '$named'"
cannot "put a file in the user's folder" sh -c "cat '$work/evil.reg' > '$(dirname "$named")/planted.reg'"
undone
check_end

fresh "saved state larger than a patch reads back"
"$reg" set "$machine\\unreal\\shell\\open\\command" "" "$(head -c 40000 /dev/zero | tr '\0' x)"
before=$(state)
patch 'c:\ut' 'c:\ut2003'
refused_first "The longest value it would save is the default value of HKEY_CLASSES_ROOT\\unreal\\Shell\\open\\command, of 40000 characters"
[ ! -e "$c/ProgramData/Velqor/velqor-undo.reg" ] || flag "a file was written"
check_end

fresh "the patch lock against the other account"
# What any account could hold before: a lock of the system root's folder.
# (setpriv, then bash, then sleep in one process: killed, the lock goes.)
setpriv --reuid=$other --regid=$other --clear-groups -- \
    bash -c 'exec 9<"$0" && flock -s 9 && exec sleep 30' "$VELQOR_SYSTEM_ROOT" & holder=$!
for _ in $(seq 50); do flock -n "$VELQOR_SYSTEM_ROOT" true || break; sleep 0.1; done
flock -n "$VELQOR_SYSTEM_ROOT" true && flag "the other account's lock was not taken"
started=$SECONDS
patch 'c:\ut' 'c:\ut2003'
kill $holder; wait $holder 2>/dev/null || true
[[ "$said" == "Well Done!"* ]] || flag "said: $said"
[ $((SECONDS - started)) -lt 10 ] || flag "the patch waited for the other account's lock"
for lock in "$c/ProgramData/Velqor/velqor-patch.lock" "$c/users/"*/AppData/Local/Velqor/velqor-patch.lock; do
    [ -f "$lock" ] || flag "no lock file $lock"
    cannot "open the patch lock $lock" flock -n "$lock" true
done
undone
check_end

test_done "no other account changes what the closing message names"
