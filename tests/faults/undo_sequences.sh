#!/usr/bin/env bash
# Sequences of patches on the stand-in, each row from a fresh system root:
# after them, importing the undo file that the last closing message names
# gives back both the machine's and the user's classes exactly as they were
# before the first patch (compared as `velqor-reg export` writes them).
#
#   undo_sequences.sh VELQOR_REG VELQOR_FAULT_PATCH
source "$(dirname "$0")/../lib/test-lib.sh"
reg=$1 patcher=$2
work_folder work undo-sequences

machine='HKLM\Software\Classes' user='HKCU\Software\Classes'
fresh() {  # fresh ROW: a new root with two installs of each game and UT2003's unreal registration
    row=$1
    check_begin "$row"
    export VELQOR_SYSTEM_ROOT=$work/$(tr -c 'a-z0-9\n' '-' <<<"$row")
    local c=$VELQOR_SYSTEM_ROOT/drive_c
    for game in ut/system/UnrealTournament.exe ut_b/system/UnrealTournament.exe \
                ut2003/system/UT2003.exe ut2003_b/system/UT2003.exe; do
        mkdir -p "$c/$(dirname "$game")"
        echo game > "$c/$game"
    done
    "$reg" set "$machine\\unreal" "" "URL:Unreal Tournament 2003 Protocol"
    "$reg" set "$machine\\unreal" "URL Protocol" ""
    "$reg" set "$machine\\unreal\\DefaultIcon" "" 'c:\ut2003\help\Unreal.ico'
    "$reg" set "$machine\\unreal\\shell\\open\\command" "" 'c:\ut2003\System\UT2003.exe "%1"'
    # Windows' own: every user's classes hold something.
    "$reg" set "$user\\.txt" "" "txtfile"
    last_undo=
}
state() {  # both classes, as exported
    local key out=
    for key in "$machine" "$user"; do
        "$reg" export "$key" "$work/export.reg" 2>/dev/null && out+=$(od -An -c "$work/export.reg") || out+="(no $key)"
    done
    printf '%s' "$out"
}
patch() {  # patch UT UT2003: remembers the undo file that the message names
    local said
    said=$("$patcher" patch "$1" "$2" 2>&1 >/dev/null) || flag "the patch ended with status $?"
    local named
    named=$(sed -n "s/^  VELQOR_SYSTEM_ROOT=.* import '\\(.*\\)'\$/\\1/p" <<<"$said")
    [ -n "$named" ] && last_undo=$named
    return 0
}
check_undo() {  # check_undo [PATCHES]: PATCHES named in the failure
    if [ -z "$last_undo" ]; then
        flag "no message named an undo file"
    else
        "$reg" import "$last_undo" >/dev/null ||
            flag "the undo file $last_undo could not be imported"
        [ "$(state)" = "$before" ] || flag "the classes differ from before the first patch:
$(diff <(echo "$before") <(state) | head -20)"
    fi
    [ -z "$open_flags" ] || [ -z "${1:-}" ] || flag "(the patches:$1)"
    check_end
}

fresh "a standard user whose classes hold part of unreal"
"$reg" set "$user\\unreal" "" "URL:other"
"$reg" set "$user\\unreal\\Shell\\open" "" "My own description"
"$reg" user standard
before=$(state)
patch 'c:\ut' 'c:\ut2003'
check_undo

fresh "an administrator whose own classes hold only a ut2k3 command"
"$reg" set "$user\\ut2k3\\shell\\open\\command" "" 'c:\mine\handler.exe "%1"'
before=$(state)
patch 'c:\ut' 'c:\ut2003'
check_undo

fresh "without UT2003 first, then with it"
before=$(state)
patch 'c:\ut' 'c:\nowhere'
patch 'c:\ut' 'c:\ut2003'
check_undo

fresh "two UT2003 folders and two UT folders in turn"
before=$(state)
patch 'c:\ut' 'c:\ut2003'
patch 'c:\ut_b' 'c:\ut2003_b'
patch 'c:\ut' 'c:\nowhere'
patch 'c:\ut_b' 'c:\ut2003'
check_undo

fresh "a standard user, without UT2003 first, then another UT2003 folder"
"$reg" user standard
before=$(state)
patch 'c:\ut' 'c:\nowhere'
patch 'c:\ut_b' 'c:\ut2003_b'
patch 'c:\ut' 'c:\ut2003'
check_undo

# Patches of one account, now as a standard user and now as administrator
# (each imports the file as administrator).
as() { "$reg" user "$1"; patch "$2" "$3"; }
fresh "an administrator whose own classes hold a ut2k3 command, then another UT2003 folder"
"$reg" set "$user\\ut2k3\\shell\\open\\command" "" 'c:\mine\handler.exe "%1"'
before=$(state)
as administrator 'c:\nowhere' 'c:\ut2003'
as administrator 'c:\ut_b' 'c:\ut2003_b'
check_undo

fresh "a standard user whose own classes hold a ut2k3 command, then another UT2003 folder"
"$reg" set "$user\\ut2k3\\shell\\open\\command" "" 'c:\mine\handler.exe "%1"'
before=$(state)
as standard 'c:\ut_b' 'c:\ut2003'
as standard 'c:\nowhere' 'c:\ut2003_b'
check_undo

fresh "an administrator without UT2003, then a standard user with it"
before=$(state)
as administrator 'c:\ut_b' 'c:\nowhere'
as standard 'c:\ut_b' 'c:\ut2003_b'
"$reg" user administrator
check_undo

fresh "administrator, standard user, administrator with other folders"
"$reg" set "$user\\ut2k3\\shell\\open\\command" "" 'c:\mine\handler.exe "%1"'
before=$(state)
as administrator 'c:\ut_b' 'c:\ut2003_b'
as standard 'c:\ut_b' 'c:\ut2003_b'
as administrator 'c:\ut' 'c:\ut2003'
check_undo

# Sequences drawn at random (the same ones every run: the seed is the row's
# number): a state to start from, then two to five patches, each by an
# administrator or a standard user with any of the folders, now and then one
# killed at a random write and followed by another. The file is imported by
# an administrator when one patched (on Windows importing it is an
# administrator's act), else by the user.
starts=(plain "user's part of unreal" "user's ut2k3 command" "another folder's ut2k3")
uts=('c:\ut' 'c:\ut_b' 'c:\nowhere')
ut2003s=('c:\ut2003' 'c:\ut2003_b' 'c:\nowhere')
for seed in $(seq 1 40); do
    RANDOM=$seed
    start=${starts[RANDOM % 4]}
    fresh "random sequence $seed from $start"
    case $start in
        "user's part of unreal")
            "$reg" set "$user\\unreal" "" "URL:other"
            "$reg" set "$user\\unreal\\Shell\\open" "" "My own description" ;;
        "user's ut2k3 command") "$reg" set "$user\\ut2k3\\shell\\open\\command" "" 'c:\mine\handler.exe "%1"' ;;
        "another folder's ut2k3")
            "$reg" set "$machine\\ut2k3" "URL Protocol" ""
            "$reg" set "$machine\\ut2k3\\shell\\open\\command" "" 'c:\old\system\velqor.exe "%1"' ;;
    esac
    before=$(state)
    importer=standard steps=
    for ((n = 2 + RANDOM % 4; n > 0; n--)); do
        # (RANDOM only in this shell: a subshell would draw from a seed of its own.)
        role=standard
        [ $((RANDOM % 2)) = 0 ] && role=administrator
        [ $role = administrator ] && importer=administrator
        ut=${uts[RANDOM % 3]} ut2003=${ut2003s[RANDOM % 3]}
        "$reg" user $role
        if [ $((RANDOM % 4)) = 0 ]; then
            at=$((1 + RANDOM % 12))
            steps+=" killed($role $ut $ut2003 @$at)"
            (VELQOR_KILL_AT=$at "$patcher" patch "$ut" "$ut2003" >/dev/null) 2>/dev/null || true
            ((n++))  # another patch follows
            continue
        fi
        steps+=" $role($ut $ut2003)"
        patch "$ut" "$ut2003"
    done
    if [ -z "$last_undo" ]; then
        # No message named a file: nothing was changed.
        [ "$(state)" = "$before" ] || flag "changed, with no undo file named:$steps"
        check_end
        continue
    fi
    "$reg" user $importer
    check_undo "$steps"
done

test_done "the undo file gives back the classes from before the first patch"
