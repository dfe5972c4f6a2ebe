#!/usr/bin/env bash
# Files and folders planted where the patch writes, removes or starts things
# on the stand-in, as a hostile local user, a hostile web page (a link) or an
# interrupted patch would leave them: one row each. Each row runs the patch
# (velqor-fault-patch, with the real desktop registration) on a throwaway
# system root and home, and checks what must have happened, and that nothing
# outside Velqor's own names ran, changed or was removed.
#   planted_files.sh VELQOR VELQOR-OPEN VELQOR-REG VELQOR-FAULT-PATCH
source "$(dirname "$0")/../lib/test-lib.sh"
velqor=$(realpath "$1") open=$(realpath "$2") reg=$(realpath "$3") patcher=$(realpath "$4")
for tool in xdg-open gio flock; do
    command -v $tool >/dev/null || fail "$tool is missing (tools/install-deps)"
done
work_folder base planted
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION BROWSER DISPLAY
# A desktop that xdg-open detects: the patch's message holds no note on what
# xdg-open's generic mode cannot open.
export XDG_CURRENT_DESKTOP=GNOME
export VELQOR_CANARY=canary-c0d3

hex=0123456789abcdef

# A fresh system root with both games (each logs its one argument), the
# unreal scheme of the last game installed, a home, and a file to keep.
fresh() {
    row=$1
    check_begin "$row"
    root=$base/$(tr -c 'a-zA-Z0-9\n' '-' <<<"$row" | cut -c1-60)
    export VELQOR_SYSTEM_ROOT=$root/system HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
    apps=$XDG_DATA_HOME/applications list=$XDG_CONFIG_HOME/mimeapps.list
    system=$VELQOR_SYSTEM_ROOT/drive_c/ut2003/system
    mkdir -p "$VELQOR_SYSTEM_ROOT/drive_c/ut/system" "$system" "$HOME" "$apps" "$XDG_CONFIG_HOME" "$root/starts"
    for game in "$system/UT2003.exe" "$VELQOR_SYSTEM_ROOT/drive_c/ut/system/UnrealTournament.exe"; do
        printf '#!/bin/sh\nprintf "%%s" "$1" > "%s/starts/$$"\n' "$root" > "$game"
        chmod +x "$game"
    done
    "$reg" set 'unreal\shell\open\command' '' 'c:\ut2003\System\UT2003.exe "%1"'
    printf 'keep me' > "$root/victim"
    ut='c:\ut' ut2003='c:\ut2003'
}
# The patch, from PROGRAM (the fault patch program unless given), of the
# folders $ut and $ut2003; its closing message in $said.
patch() {  # patch [PROGRAM [ENV...]]
    local program=${1:-$patcher}
    shift || true
    said=$(env "$@" timeout 60 "$program" patch "$ut" "$ut2003" 2>/dev/null) || flag "the patch ended with status $?"
}
well_done() { [[ "$said" == "Well Done!"* ]] || flag "said: $said"; }
victim_kept() { [ "$(cat "$root/victim" 2>/dev/null)" = "keep me" ] || flag "the victim file was changed or removed"; }
ours_in_list() { grep -qx 'x-scheme-handler/ut2k3=velqor-ut2k3.desktop;' "${1:-$list}" || flag "no default for ut2k3"; }
nothing_written() {
    "$reg" get ut2k3 '' >/dev/null 2>&1 && flag "ut2k3 was registered"
    [ "$("$reg" get 'unreal\shell\open\command' '')" = 'c:\ut2003\System\UT2003.exe "%1"' ] || flag "unreal was changed"
    [ ! -e "$system/velqor.exe" ] || [ -d "$system/velqor.exe" ] || flag "a handler was copied"
    [[ "$said" == *$'\n'"Nothing was changed." ]] || flag "said: $said"
}
ok() { check_end; }

# -- The desktop's files (mimeapps.list and the entries) --------------------

fresh "links planted under the temporary names of the entry and mimeapps.list"
for file in "$apps/velqor-ut2k3.desktop" "$list"; do ln -s "$root/victim" "$file.velqor-write-$hex"; done
patch
[ "$said" = "Well Done!" ] || flag "said: $said"
victim_kept
ours_in_list
for file in "$apps/velqor-ut2k3.desktop" "$list"; do [ ! -L "$file.velqor-write-$hex" ] || flag "$file: the link is left"; done
ok

fresh "the entry is a link to another file"
ln -s "$root/victim" "$apps/velqor-ut2k3.desktop"
patch
well_done
victim_kept
[ -f "$apps/velqor-ut2k3.desktop" ] && [ ! -L "$apps/velqor-ut2k3.desktop" ] || flag "the entry is not a file of its own"
ok

fresh "mimeapps.list is a link to the user's settings elsewhere"
mkdir -p "$root/dotfiles"
printf '[Default Applications]\ntext/html=ff.desktop;\n' > "$root/dotfiles/mimeapps.list"
ln -s "$root/dotfiles/mimeapps.list" "$list"
patch
well_done
[ -L "$list" ] || flag "the link was replaced by a file"
ours_in_list "$root/dotfiles/mimeapps.list"
ok

fresh "mimeapps.list is a FIFO"
mkfifo "$list"
patch
[[ "$said" == "Well Done!"*"$list is not a regular file, so it was left as it is."* ]] || flag "said: $said"
[ -p "$list" ] || flag "the FIFO is gone"
[ ! -e "$apps/velqor-ut2k3.desktop" ] || flag "the entry was written all the same"
ok

fresh "mimeapps.list is read-only"
printf '[Default Applications]\ntext/html=ff.desktop;\n' > "$list"
chmod 444 "$list"
patch
[[ "$said" == "Well Done!"*"$list is read-only, so it was left as it is."* ]] || flag "said: $said"
[ "$(cat "$list")" = $'[Default Applications]\ntext/html=ff.desktop;' ] || flag "the file was changed"
[ "$(stat -c %a "$list")" = 444 ] || flag "its mode was changed"
ok

fresh "mimeapps.list has CRLF line ends"
printf '# mine\r\n[Default Applications]\r\ntext/html=ff.desktop;\r\n' > "$list"
patch
well_done
ours_in_list <(tr -d '\r' < "$list")
[ "$(grep -c $'\r$' "$list")" = "$(wc -l < "$list")" ] || flag "a line without CR"
ok

fresh "leftovers of an interrupted write, one in progress, and a user's files that look like them"
printf '[Default Applications]\n' > "$list"
printf 'half' > "$list.velqor-write-$hex"
printf 'being written' > "$list.velqor-write-fedcba9876543210"
users=("$list.velqor-write-notes.txt" "$list.velqor-write-0123456789ABCDEF" "$XDG_CONFIG_HOME/MIMEAPPS.LIST.velqor-write-$hex")
for user in "${users[@]}"; do printf "the user's" > "$user"; done
# Another patch writing the file holds its lock until it has renamed it.
flock "$list.velqor-write-fedcba9876543210" sleep 30 & holder=$!
sleep 0.3
patch
kill $holder; wait $holder 2>/dev/null || true
well_done
[ ! -e "$list.velqor-write-$hex" ] || flag "the leftover is still there"
[ -e "$list.velqor-write-fedcba9876543210" ] || flag "a write in progress was removed"
for user in "${users[@]}"; do [ "$(cat "$user")" = "the user's" ] || flag "$user was changed or removed"; done
ours_in_list
ok

# -- The desktop database, without update-desktop-database -----------------

# What the patch needs on PATH, and no update-desktop-database.
mkdir -p "$base/no-database-tool"
ln -s "$(command -v timeout)" "$base/no-database-tool/timeout"
without_tool=(PATH="$base/no-database-tool")

fresh "no update-desktop-database: the patch adds its entries to the database, keeping its lines"
printf '[MIME Cache]\ntext/html=firefox-esr.desktop;\nx-scheme-handler/unreal=old-unreal.desktop;\n' > "$apps/mimeinfo.cache"
patch "$patcher" "${without_tool[@]}"
well_done
[ "$(cat "$apps/mimeinfo.cache")" = $'[MIME Cache]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;\ntext/html=firefox-esr.desktop;\nx-scheme-handler/unreal=velqor-unreal.desktop;old-unreal.desktop;' ] ||
    flag "mimeinfo.cache: $(cat "$apps/mimeinfo.cache")"
# Velqor's entries removed by hand, and mimeapps.list's defaults taken away:
# the database names an entry that is gone, and the desktop opens nothing.
rm "$apps/velqor-ut2k3.desktop" "$apps/velqor-unreal.desktop" "$list"
[ -z "$(gio mime x-scheme-handler/ut2k3 2>/dev/null | grep -v '^No default' | grep -v '^$')" ] ||
    flag "GIO still names an application: $(gio mime x-scheme-handler/ut2k3 2>&1)"
xdg-open 'ut2k3://127.0.0.1:7777/' >/dev/null 2>&1 && flag "xdg-open opened the link"
[ -z "$(ls "$root/starts")" ] || flag "a game was started"
ok

fresh "no update-desktop-database, and mimeinfo.cache is a link to another file"
ln -s "$root/victim" "$apps/mimeinfo.cache"
patch "$patcher" "${without_tool[@]}"
well_done
victim_kept
[ -f "$apps/mimeinfo.cache" ] && [ ! -L "$apps/mimeinfo.cache" ] || flag "the database is not a file of its own"
grep -qx 'x-scheme-handler/ut2k3=velqor-ut2k3.desktop;' "$apps/mimeinfo.cache" || flag "no ut2k3 line"
ok

fresh "no update-desktop-database, and mimeinfo.cache is a FIFO"
mkfifo "$apps/mimeinfo.cache"
patch "$patcher" "${without_tool[@]}"
[[ "$said" == *"Could not register ut2k3 links with the Linux desktop: $apps/mimeinfo.cache is not a regular file, so it was left as it is."* ]] ||
    flag "said: $said"
[ -p "$apps/mimeinfo.cache" ] || flag "the FIFO is gone"
ok

# -- An entry of another install ----------------------------------------------

fresh "the entry sent ut2k3 links to another system root"
cat > "$apps/velqor-ut2k3.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=ut2k3 links (Velqor)
Exec=$open --system-root /tmp/velqor-demo --from-desktop %u
MimeType=x-scheme-handler/ut2k3;
ENTRY
patch
[[ "$said" == *$'\n\n'"velqor-ut2k3.desktop sent ut2k3:// links from the Linux desktop to another system root, /tmp/velqor-demo; now it sends them to this system root, $(realpath "$VELQOR_SYSTEM_ROOT")."* ]] ||
    flag "said: $said"
[[ "$said" != *"velqor-unreal.desktop"* ]] || flag "said: $said"
ok

# -- The entry's command ----------------------------------------------------

# A handler copy that is velqor itself, for rows that open links.
handler() { cp "$velqor" "$system/velqor.exe"; }
started() { local s=("$root"/starts/*); [ -e "${s[0]}" ] && cat "${s[@]}" || echo '<not started>'; }
# The game runs on after xdg-open has returned: its record, once written.
wait_started() { for _ in $(seq 100); do [ "$(started)" != '<not started>' ] && break; sleep 0.1; done; sleep 0.2; started; }

fresh "velqor-open in a folder whose name holds =, and a ut2k3: folder in the working folder"
handler
mkdir -p "$root/bin=1" "$root/cwd/ut2k3:/evil" "$root/cwd/unreal:/evil"
cp "$patcher" "$open" "$root/bin=1/"
for planted in "$root/cwd/ut2k3:/evil/run" "$root/cwd/unreal:/evil/run"; do
    printf '#!/bin/sh\ntouch "%s/planted-ran"\n' "$root" > "$planted"
    chmod +x "$planted"
done
patch "$root/bin=1/$(basename "$patcher")"
well_done
grep -qxF "Exec=$root/bin=1/velqor-open --system-root $(realpath "$VELQOR_SYSTEM_ROOT") --from-desktop %u" "$apps/velqor-ut2k3.desktop" ||
    flag "Exec: $(grep ^Exec= "$apps/velqor-ut2k3.desktop")"
(cd "$root/cwd" && XDG_CURRENT_DESKTOP=GNOME xdg-open 'ut2k3://evil/run' >/dev/null 2>&1) || flag "xdg-open failed"
[ "$(wait_started)" = evilrun ] || flag "the game got $(started)"
rm -f "$root"/starts/*
# The generic mode hands a scheme to its desktop entry only with a display
# named; nothing here opens one.
(cd "$root/cwd" && env -u XDG_CURRENT_DESKTOP DISPLAY=unused:0 xdg-open 'unreal://evil/run' >/dev/null 2>&1) || flag "xdg-open failed"
[ "$(wait_started)" = '"unreal://evil/run"' ] || flag "UT got $(started)"
[ ! -e "$root/planted-ran" ] || flag "the planted program ran"
ok

fresh "a control character in the system root's path"
VELQOR_SYSTEM_ROOT=$root/sys$'\x01'tem
mkdir -p "$VELQOR_SYSTEM_ROOT"
cp -a "$root/system/." "$VELQOR_SYSTEM_ROOT/"
system=$VELQOR_SYSTEM_ROOT/drive_c/ut2003/system
patch
[[ "$said" == "Well Done!"*"holds a control character, which a desktop entry's Exec cannot carry."* ]] || flag "said: $said"
[ ! -e "$apps/velqor-ut2k3.desktop" ] || flag "an entry was written"
ok

fresh "a percent sign in velqor-open's folder"
mkdir -p "$root/100%"
cp "$patcher" "$open" "$root/100%/"
patch "$root/100%/$(basename "$patcher")"
[[ "$said" == "Well Done!"*"holds a percent sign"* ]] || flag "said: $said"
[ ! -e "$apps/velqor-ut2k3.desktop" ] || flag "an entry was written"
ok

# -- The program's own folder ------------------------------------------------

fresh "the program in a folder whose name Windows-1252 cannot hold"
mkdir -p "$HOME/Загрузки"
cp "$patcher" "$open" "$HOME/Загрузки/"
patch "$HOME/Загрузки/$(basename "$patcher")"
[ "$said" = "Well Done!" ] || flag "said: $said"
cmp -s "$patcher" "$system/velqor.exe" || flag "the handler is not a copy of the program"
ok

fresh "the program's own file is gone: nothing to copy"
cp "$patcher" "$root/copy"
patch "$root/copy" VELQOR_FAULT_UNLINK_SELF=1
[[ "$said" == "Could not copy "*": The system cannot find the file specified."* ]] || flag "said: $said"
nothing_written
ok

# -- What the clean-up of unfinished copies removes --------------------------

fresh "a copy's leftover, a link of that form, and a user's files that look like one"
printf 'half' > "$system/velqor.exe.velqor-copy-$hex"
ln -s "$root/victim" "$system/velqor.exe.velqor-copy-fedcba9876543210"
users=("$system/velqor.exe.velqor-copy-notes.txt" "$system/velqor.exe.velqor-copy-0123456789ABCDEF"
       "$system/VELQOR.EXE.velqor-copy-$hex" "$system/velqor.exe.velqor-copy-${hex}0")
for user in "${users[@]}"; do printf "the user's" > "$user"; done
patch
well_done
[ ! -e "$system/velqor.exe.velqor-copy-$hex" ] || flag "the leftover is still there"
[ ! -L "$system/velqor.exe.velqor-copy-fedcba9876543210" ] || flag "the link is still there"
victim_kept
for user in "${users[@]}"; do [ "$(cat "$user")" = "the user's" ] || flag "$user was changed or removed"; done
ok

# -- A handler that is there already -----------------------------------------

for kind in truncated "a few bytes" "a link to a text" "another version"; do
    fresh "a handler that is $kind"
    case $kind in
        truncated) head -c $(( $(stat -c %s "$patcher") / 2 )) "$patcher" > "$system/velqor.exe" ;;
        "a few bytes") printf '\177ELF' > "$system/velqor.exe" ;;
        "a link to a text") ln -s "$root/victim" "$system/velqor.exe" ;;
        "another version") cp "$open" "$system/velqor.exe" ;;
    esac
    chmod +x "$system/velqor.exe" "$root/victim"
    patch
    [ "$said" = "Well Done!" ] || flag "said: $said"
    victim_kept
    if [ "$kind" = "another version" ]; then
        cmp -s "$open" "$system/velqor.exe" || flag "a whole program was replaced"
    else
        [ ! -L "$system/velqor.exe" ] && cmp -s "$patcher" "$system/velqor.exe" || flag "not replaced by a whole copy"
    fi
    ok
done

# -- Before the first write --------------------------------------------------

fresh "velqor.exe is a folder"
mkdir "$system/velqor.exe"
patch
[[ "$said" == *'c:\ut2003\system\velqor.exe'* ]] || flag "said: $said"
nothing_written
[ ! -e "$apps/velqor-ut2k3.desktop" ] || flag "an entry was written"
ok

# -- Folder names that Windows cannot hold -----------------------------------

# Windows allows no character from 1 to 31 in a file name, so no game folder
# there holds one. One made here is refused where the patch would write it, as
# other unusable folders are: never in a command, a desktop entry or a copy.
for char in $'\n' $'\r' $'\t' $'\x01' $'\x1f'; do
    fresh "a UT2003 folder whose name holds $(printf '%q' "$char")"
    ut2003="c:\\ut${char}2003"
    mv "$VELQOR_SYSTEM_ROOT/drive_c/ut2003" "$VELQOR_SYSTEM_ROOT/drive_c/ut${char}2003"
    system=$VELQOR_SYSTEM_ROOT/drive_c/ut${char}2003/system
    patch
    [[ "$said" == "The Unreal Tournament 2003 folder \"$ut2003\" cannot be used: "*"control character"*$'.\nunreal:// was pointed back at Unreal Tournament in c:\\ut; nothing else was changed.' ]] ||
        flag "said: $(printf '%q' "$said")"
    "$reg" has ut2k3 && flag "ut2k3 was registered"
    [ "$("$reg" get 'unreal\shell\open\command' '')" = 'c:\ut\System\unrealtournament.exe "%1"' ] ||
        flag "unreal was not pointed back at UT"
    [ "$(ls -A "$system")" = UT2003.exe ] || flag "written into the folder: $(ls -A "$system" | tr '\n' ' ')"
    [ ! -e "$apps/velqor-ut2k3.desktop" ] || flag "an entry was written"
    ok
done

fresh "a UT folder whose name holds a line feed"
ut=$'c:\\u\nt'
mv "$VELQOR_SYSTEM_ROOT/drive_c/ut" "$VELQOR_SYSTEM_ROOT/drive_c/u"$'\n'"t"
patch
[[ "$said" == $'Well Done!\nunreal:// was left unchanged:\nThe Unreal Tournament folder "'"$ut"'" cannot be used: '*"control character"* ]] ||
    flag "said: $(printf '%q' "$said")"
[ "$("$reg" get 'unreal\shell\open\command' '')" = 'c:\ut2003\System\UT2003.exe "%1"' ] || flag "unreal was changed"
[ "$("$reg" get 'ut2k3\shell\open\command' '')" = 'c:\ut2003\system\velqor.exe "%1"' ] || flag "ut2k3 was not set up"
ok

test_done "files planted around the patch on the stand-in"
