#!/usr/bin/env bash
# The Wine prefix of the Windows tests (the fixture wine_prefix of CTest):
#
#   wine_prefix.sh make     a fresh prefix in WINEPREFIX, with one server kept
#                           running for every Wine call that follows (each
#                           call then takes a tenth of a second, not more than one)
#   wine_prefix.sh remove   stops its server and removes it, and the folder
#                           that Debian's wineserver makes for it under TMPDIR
#                           (or /tmp): about 700 MB, none of it kept
#
# Takes WINEPREFIX and VELQOR_WINE from the tests' environment.
set -euo pipefail
source "$(dirname "$0")/../lib/wine.sh"

# Wine's server and services outlive the commands that start them: their
# output goes to a file, never to CTest's pipe, which they would hold open.
work_folder work prefix
log=$work/wine.log
quiet() { "$@" >>"$log" 2>&1 </dev/null; }
failed() { cat "$log" >&2; fail "$@"; }

remove_prefix() {
    quiet wineserver -k || true
    quiet wineserver -w || true
    local server_tmp tmp=${TMPDIR:-/tmp} id
    server_tmp=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || true
    if [[ "$server_tmp" =~ ^wine-[A-Za-z0-9]+$ ]]; then rm -rf "$tmp/$server_tmp"; fi
    # In a root, whose /run/user/UID is the temporary folder (tools/x86-run):
    # wine/server-DEVICE-INODE of the prefix.
    if id=$(stat -c '%d %i' "$WINEPREFIX" 2>/dev/null); then
        rm -rf "$tmp/wine/server-$(printf '%x-%x' $id)"
        rmdir "$tmp/wine" 2>/dev/null || true
    fi
    rm -rf "$WINEPREFIX"
}

case ${1:-} in
    make)
        # Also what a listing of the tests may have made.
        remove_prefix
        quiet "$wine" wineboot -i || failed "wineboot -i failed in $WINEPREFIX"
        quiet wineserver -w
        [ -f "$WINEPREFIX/system.reg" ] || failed "wineboot made no system.reg in $WINEPREFIX"
        # Wine's own fonts (Tahoma, Marlett for the caption buttons, MS Sans
        # Serif): the 64-bit loader started directly does not look in their folder.
        ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
        quiet wineserver -p
        # Without a window manager Wine draws the captions itself.
        quiet "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f || failed "could not set Managed=N"
        echo "ok: a fresh prefix in $WINEPREFIX"
        ;;
    remove)
        remove_prefix
        [ ! -e "$WINEPREFIX" ] || failed "$WINEPREFIX is still there"
        echo "ok: $WINEPREFIX removed"
        ;;
    *) echo "usage: wine_prefix.sh make|remove" >&2; exit 2 ;;
esac
