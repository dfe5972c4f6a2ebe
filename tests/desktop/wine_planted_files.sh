#!/usr/bin/env bash
# Files planted where velqor.exe writes or removes files under Wine, as a
# hostile local user (or an interrupted patch) would leave them: one row each.
# The desktop registration (the launcher in the prefix, the entry,
# mimeapps.list) and the clean-up of unfinished handler copies run alone in
# velqor-wine-probe.exe; each row checks what must have happened, and that
# nothing outside Velqor's own names was written or removed.
#
#   wine_planted_files.sh WINE_PROBE_EXE
#
# Expects WINEPREFIX, WINELOADER and a running wineserver for the prefix.
source "$(dirname "$0")/../lib/wine.sh"
source "$test_lib/desktop.sh"
probe=$(realpath "$1")

root=$(mktemp -d /tmp/velqor-wine-planted-XXXXXX)
prefix=$(realpath "$WINEPREFIX")
at_exit rm -rf "$root"
at_exit remove_launchers
remove_launchers() { rm -f "$prefix"/velqor-*.sh*; }


# A fresh home for the row; the registration of ut2k3 for the handler copy.
fresh() {
    row=$1
    check_begin "$row"
    home=$root/$(tr -c 'a-z0-9\n' '-' <<<"$row")
    mkdir -p "$home/data/applications" "$home/config"
    apps=$home/data/applications list=$home/config/mimeapps.list
    launcher=$prefix/velqor-ut2k3.sh
    rm -f "$prefix"/velqor-*.sh*
    printf 'keep me\n' > "$root/victim"
}
# A desktop that xdg-open detects: the note holds nothing on its generic mode.
register() {
    HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CURRENT_DESKTOP=GNOME \
        timeout 60 "$wine" "$probe" desktop ut2k3 'c:\ut2003\system\velqor.exe' 2>/dev/null | tr -d '\r'
}
victim_kept() { [ "$(cat "$root/victim" 2>/dev/null)" = "keep me" ] || flag "the victim file was changed or removed"; }
ours_in_list() { grep -qx 'x-scheme-handler/ut2k3=velqor-ut2k3.desktop;' "$1" || flag "no default for ut2k3 in $1"; }
hex=0123456789abcdef

fresh "links planted under the temporary names of the launcher, the entry and mimeapps.list"
for file in "$launcher" "$apps/velqor-ut2k3.desktop" "$list"; do ln -s "$root/victim" "$file.velqor-write-$hex"; done
note=$(register)
[ -z "$note" ] || flag "note: $note"
victim_kept
ours_in_list "$list"
grep -q "^Exec=/bin/sh $launcher %u\$" "$apps/velqor-ut2k3.desktop" || flag "Exec: $(grep ^Exec= "$apps/velqor-ut2k3.desktop")"
check_end

fresh "the launcher and the entry are links to another file"
ln -s "$root/victim" "$launcher"
ln -s "$root/victim" "$apps/velqor-ut2k3.desktop"
note=$(register)
[ -z "$note" ] || flag "note: $note"
victim_kept
[ -f "$launcher" ] && [ ! -L "$launcher" ] || flag "the launcher is not a file of its own"
[ -f "$apps/velqor-ut2k3.desktop" ] && [ ! -L "$apps/velqor-ut2k3.desktop" ] || flag "the entry is not a file of its own"
check_end

fresh "mimeapps.list is a link to the user's settings elsewhere"
mkdir -p "$home/dotfiles"
printf '[Default Applications]\ntext/html=ff.desktop;\n' > "$home/dotfiles/mimeapps.list"
ln -s "$home/dotfiles/mimeapps.list" "$list"
note=$(register)
[ -z "$note" ] || flag "note: $note"
[ -L "$list" ] || flag "the link was replaced by a file"
ours_in_list "$home/dotfiles/mimeapps.list"
grep -qx 'text/html=ff.desktop;' "$home/dotfiles/mimeapps.list" || flag "a line of the user's was lost"
check_end

fresh "mimeapps.list is a FIFO"
mkfifo "$list"
note=$(register) || flag "the registration did not end (status $?)"
[[ "$note" == *"$list is not a regular file, so it was left as it is."* ]] || flag "note: $note"
[ -p "$list" ] || flag "the FIFO is gone"
[ ! -e "$apps/velqor-ut2k3.desktop" ] || flag "the entry was written all the same"
check_end

fresh "mimeapps.list is read-only"
printf '[Default Applications]\ntext/html=ff.desktop;\n' > "$list"
chmod 444 "$list"
before=$(cat "$list")
note=$(register)
[[ "$note" == *"$list is read-only, so it was left as it is."* ]] || flag "note: $note"
[ "$(cat "$list")" = "$before" ] || flag "the file was changed"
[ "$(stat -c %a "$list")" = 444 ] || flag "its mode was changed"
check_end

fresh "mimeapps.list has CRLF line ends"
printf '# mine\r\n[Added Associations]\r\ntext/plain=ed.desktop;\r\n' > "$list"
note=$(register)
[ -z "$note" ] || flag "note: $note"
ours_in_list <(tr -d '\r' < "$list")
[ "$(grep -c $'\r$' "$list")" = "$(wc -l < "$list")" ] || flag "a line without CR: $(od -c "$list" | head)"
check_end

fresh "leftovers of an interrupted write beside mimeapps.list, and a user's files that look like them"
printf '[Default Applications]\n' > "$list"
printf 'half' > "$list.velqor-write-$hex"
users=("$list.velqor-write-notes.txt" "$home/config/MIMEAPPS.LIST.VELQOR-WRITE-0123456789ABCDEF"
       "$list.velqor-write-0123456789ABCDEF")
for user in "${users[@]}"; do printf "the user's" > "$user"; done
note=$(register)
[ -z "$note" ] || flag "note: $note"
[ ! -e "$list.velqor-write-$hex" ] || flag "the leftover is still there"
for user in "${users[@]}"; do [ "$(cat "$user")" = "the user's" ] || flag "$user was changed or removed"; done
ours_in_list "$list"
check_end

fresh "the entry sent ut2k3 links to another Wine prefix"
printf '[Desktop Entry]\nType=Application\nName=ut2k3 links (Velqor)\nExec=/bin/sh "/home/me/old prefix/velqor-ut2k3.sh" %%u\nMimeType=x-scheme-handler/ut2k3;\n' \
    > "$apps/velqor-ut2k3.desktop"
note=$(register)
[ "$note" = "velqor-ut2k3.desktop sent ut2k3:// links from the Linux desktop to another Wine prefix, /home/me/old prefix; now it sends them to this Wine prefix, $prefix." ] ||
    flag "note: $note"
grep -q "^Exec=/bin/sh $launcher %u\$" "$apps/velqor-ut2k3.desktop" || flag "Exec: $(grep ^Exec= "$apps/velqor-ut2k3.desktop")"
check_end

# Without update-desktop-database (an empty file mounted over it in a mount
# namespace of the registration's own: no program Wine can start), the patch
# writes the desktop database itself. Wine in a root of its own (tools/x86-run)
# looks in that root's /usr.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
    fresh "no update-desktop-database: the database is written by the patch, its lines kept"
    printf '[MIME Cache]\ntext/html=firefox-esr.desktop;\n' > "$apps/mimeinfo.cache"
    : > "$root/nothing"
    wine_root=
    [ -z "${VELQOR_WINE_HOST:-}" ] || wine_root=$("$VELQOR_WINE_HOST" --root)
    note=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CURRENT_DESKTOP=GNOME \
        unshare --mount --propagation private sh -c 'for t in "$2"/usr/bin/update-desktop-database "$2"/usr/local/bin/update-desktop-database; do [ ! -e "$t" ] || mount --bind "$1" "$t"; done; shift 2; exec "$@"' \
        sh "$root/nothing" "$wine_root" timeout 60 "$wine" "$probe" desktop ut2k3 'c:\ut2003\system\velqor.exe' 2>/dev/null | tr -d '\r')
    [ -z "$note" ] || flag "note: $note"
    [ "$(cat "$apps/mimeinfo.cache")" = $'[MIME Cache]\nx-scheme-handler/ut2k3=velqor-ut2k3.desktop;\ntext/html=firefox-esr.desktop;' ] ||
        flag "mimeinfo.cache: $(cat "$apps/mimeinfo.cache")"
    check_end
else
    check_begin "no update-desktop-database: the database is written by the patch, its lines kept"
    skip "it needs root, for a mount namespace"
fi

fresh "leftovers of an unfinished handler copy, a user's files that look like them, and a planted link"
system=$drive_c/velqor-planted/system
rm -rf "$drive_c/velqor-planted"
mkdir -p "$system"
printf 'half' > "$system/velqor.exe.velqor-copy-$hex"
ln -s "$root/victim" "$system/velqor.exe.velqor-copy-fedcba9876543210"
users=("$system/velqor.exe.velqor-copy-notes.txt" "$system/VELQOR.EXE.VELQOR-COPY-0011223344556677"
       "$system/velqor.exe.velqor-copy-8899AABBCCDDEEFF")
for user in "${users[@]}"; do printf "the user's" > "$user"; done
timeout 60 "$wine" "$probe" remove-copies 'c:\velqor-planted\system\velqor.exe' || flag "status $?"
[ ! -e "$system/velqor.exe.velqor-copy-$hex" ] || flag "the leftover is still there"
for user in "${users[@]}"; do [ "$(cat "$user")" = "the user's" ] || flag "$user was changed or removed"; done
# Wine shows the link as the file it names, and would delete that file.
victim_kept
rm -rf "$drive_c/velqor-planted"
check_end

# The undo file's name: Wine opens the file a Unix link names whatever the
# flags say, so a link there would copy a private file into the game folder.
for kind in link fifo folder; do
    fresh "the undo file is a $kind"
    system=$drive_c/velqor-planted/system
    rm -rf "$drive_c/velqor-planted"
    mkdir -p "$system" "$root/private"
    chmod 700 "$root/private"
    printf '"Password"="hunter2"\n' > "$root/private/secret.reg"
    chmod 600 "$root/private/secret.reg"
    case $kind in
        link) ln -s "$root/private/secret.reg" "$system/velqor-undo.reg"; said="it is a symbolic link, which Velqor does not follow." ;;
        fifo) mkfifo "$system/velqor-undo.reg"; said="it is a FIFO or a device, not a file." ;;
        folder) mkdir "$system/velqor-undo.reg"; said="it is a folder." ;;
    esac
    answer=$(timeout 60 "$wine" "$probe" read 'c:\velqor-planted\system\velqor-undo.reg' | tr -d '\r') ||
        flag "status $?"
    [ "$answer" = "Could not read c:\velqor-planted\system\velqor-undo.reg: $said" ] || flag "said: $answer"
    rm -rf "$drive_c/velqor-planted"
    check_end
done
fresh "the undo file is a file of its own"
mkdir -p "$drive_c/velqor-planted/system"
printf 'twelve bytes' > "$drive_c/velqor-planted/system/VELQOR-UNDO.REG"
answer=$(timeout 60 "$wine" "$probe" read 'c:\velqor-planted\system\velqor-undo.reg' | tr -d '\r')
[ "$answer" = "12 bytes" ] || flag "said: $answer"
rm -rf "$drive_c/velqor-planted"
check_end

# No desktop that xdg-open detects: the note on its generic mode follows the
# xdg-open beside this Wine, which velqor.exe reads (1.1.3 takes ut2k3 for a
# file name; 1.2.1 opens it).
fresh "the note on xdg-open's generic mode"
generic_digit_reading on_wine_host
note=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
    env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
        -u MATE_DESKTOP_SESSION_ID -u LXQT_SESSION_CONFIG -u DESKTOP \
    timeout 60 "$wine" "$probe" desktop ut2k3 'c:\ut2003\system\velqor.exe' 2>/dev/null | tr -d '\r')
version=$(on_wine_host xdg-open --version 2>&1 | sed 's/^xdg-open //')
if [ "$generic_digit" = "file name" ]; then
    expected="xdg-open finds no desktop in this session (XDG_CURRENT_DESKTOP names none), so Chromium cannot open"
    expected+=" ut2k3:// links here: /usr/bin/xdg-open (xdg-utils $version) takes them for file names."
    [[ "$note" == "$expected "* ]] || flag "said: $note"
else
    # Only the note on quoting may come, for a prefix whose path needs it.
    case $note in
        "") ;;
        *"needs quoting"*) [[ "$prefix" =~ ^[A-Za-z0-9/._-]+$ ]] && flag "said: $note" ;;
        *) flag "said: $note" ;;
    esac
fi
echo "   ${note:-(no note)}"
check_end

test_done "files planted around velqor.exe's own under Wine"
