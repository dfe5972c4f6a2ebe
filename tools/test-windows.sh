#!/usr/bin/env bash
# Builds velqor.exe for 32- and 64-bit Windows, runs the 64-bit tests and the
# end-to-end test under Wine in a throwaway prefix of their own (never
# build/wine-prefix, where you try Velqor by hand), and inspects the shipped
# 32-bit file. Exits non-zero on any failure.
#
# Needs DISPLAY: an X server of at least 1024 x 768 (tools/with-display
# starts an Xvfb of 1280 x 1024 x 24). Screenshots land in build/windows-x64/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${DISPLAY:-}" ]; then
    echo "test-windows.sh: DISPLAY is not set; run it through tools/with-display" >&2
    exit 2
fi

echo "== Windows: build (x86, the shipped program; x64, the one that runs here)"
for preset in windows-x86 windows-x64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done

echo "== Wine: a fresh prefix for the tests"
export WINEPREFIX="$root/build/windows-x64/test-prefix"
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A patch registers its schemes with the Linux desktop: not the user's own.
export XDG_DATA_HOME="$root/build/windows-x64/test-home/data" XDG_CONFIG_HOME="$root/build/windows-x64/test-home/config"
wine="$root/tools/wine64-run"
wineserver=/usr/lib/wine/wineserver64
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
# Removed at the end, pass or fail: about 700 MB, and nothing in it is kept;
# so is the folder that Debian's wineserver makes for the prefix under $TMPDIR
# (or /tmp), whose name the prefix's file "wineserver" holds.
remove_prefix() {
    "$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null
    local server_tmp
    server_tmp=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || true
    [[ "$server_tmp" =~ ^wine-[A-Za-z0-9]+$ ]] && rm -rf "${TMPDIR:-/tmp}/$server_tmp"
    rm -rf "$WINEPREFIX" || true
}
trap remove_prefix EXIT
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w
# Wine's own fonts (Tahoma, Marlett for the caption buttons, MS Sans Serif):
# the 64-bit loader started directly does not look in their folder.
ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"

# One server for every Wine call that follows: each call then takes a tenth
# of a second instead of more than one.
"$wineserver" -p
# Without a window manager Wine draws the captions itself.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null

echo "== Windows: tests under Wine"
ctest --preset windows-x64 --timeout 120

echo "== Windows: end to end (patch, registry, handler copy, link through the shell)"
mkdir -p build/windows-x64/screenshots
bash tests/windows/patch_then_link.sh build/windows-x64/bin/velqor.exe build/windows-x64/bin/fake_game.exe \
    build/windows-x64/screenshots
bash tests/windows/blank_folder_then_link.sh build/windows-x64/bin/velqor.exe build/windows-x64/bin/fake_game.exe \
    build/windows-x64/screenshots
bash tests/windows/patch_then_undo.sh build/windows-x64/bin/velqor.exe build/windows-x64/bin/fake_game.exe \
    build/windows-x64/screenshots
echo "== Windows: links from the Linux desktop (xdg-open) through Wine to the game"
bash tests/desktop/wine_xdg_open_to_game.sh build/windows-x64/bin/velqor.exe build/windows-x64/bin/fake_game.exe \
    tests/faults/hostile_links.sh build/windows-x64/screenshots
echo "== Windows: files planted where velqor.exe writes and removes its own under Wine"
bash tests/desktop/wine_planted_files.sh build/windows-x64/bin/velqor-wine-probe.exe

echo "== Windows: the shipped 32-bit velqor.exe"
exe=build/windows-x86/bin/velqor.exe
resources=$(wrestool -l "$exe")
echo "$resources"
for type in "type=version" "type=group_icon" "--type=24 "; do
    grep -q -- "$type" <<<"$resources" || { echo "FAIL: $exe has no $type resource" >&2; exit 1; }
done
# The version record, read through the system's version API by a 64-bit
# program (the 32-bit file can be read here, not run).
"$wine" build/windows-x64/bin/velqor-version-record.exe "Z:$root/$exe" ||
    { echo "FAIL: $exe: version record" >&2; exit 1; }
# Only Windows' own DLLs: the C and C++ runtimes are linked in.
imports=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
echo "imports: $(echo $imports)"
own="advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll user32.dll"
for dll in $imports; do
    grep -qw "$(tr 'A-Z' 'a-z' <<<"$dll")" <<<"$own" || { echo "FAIL: $exe imports $dll" >&2; exit 1; }
done
ls -l "$exe"
echo "== Windows: all passed"
