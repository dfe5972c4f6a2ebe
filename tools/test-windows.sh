#!/usr/bin/env bash
# Builds velqor.exe for 32- and 64-bit Windows and runs the Windows tests on
# each build under Wine, in a throwaway prefix of its own (never
# build/wine-prefix or build/x86-prefix, where you try Velqor by hand): the
# GoogleTest programs through CTest, the end-to-end tests through Wine's shell
# and the links from the Linux desktop. The 64-bit build runs under the
# host's Wine; then the shipped 32-bit build runs the same tests under the
# 32-bit Wine of build/x86-root (made once by tools/x86-root, entered by
# tools/x86-run; its 32-bit code runs under qemu-i386), Debian 12's Wine 8.0
# with its xdg-utils 1.1.3, and under the Wine 10.0 of Debian 13's root
# build/x86-root-trixie (x86-trixie), with its xdg-utils 1.2.1 and Plasma 6's
# kde-open. The shipped file's resources and imports are inspected too.
#
#   test-windows.sh [x64] [x86] [x86-trixie]
#                                    these, in this order, when none is named
#   test-windows.sh --repeat N ARCH [CTEST ARGS...]
#                                    only the CTest suite, N times in random
#                                    order, and the tests that failed (tools/flakes)
#
# Each step is a part of the run (tools/parts.sh): a failed step is named
# with its status and last lines, and the steps after it still run; the run
# ends with a summary and exits non-zero when anything failed. A step that
# the others need (the build, the 32-bit root, the prefix) ends its
# architecture's tests when it fails, as a failure.
#
# Needs DISPLAY: an X server of at least 1024 x 768 (tools/with-display
# starts an Xvfb of 1280 x 1024 x 24). Screenshots land in
# build/windows-<arch>/screenshots.
set -euo pipefail
# Without address randomization, for every Wine process of the tests, also
# those that do not come through tools/wine64-run (the desktop entries that a
# patch writes, started by xdg-open): tools/wine64-run says why.
if (( (16#$(cat /proc/self/personality) & 16#0040000) == 0 )); then  # ADDR_NO_RANDOMIZE
    exec setarch "$(uname -m)" -R "$0" "$@"
fi
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/parts.sh
repeat=
if [ "${1:-}" = --repeat ]; then
    repeat=$2
    shift 2
    [ $# -ge 1 ] || { echo "usage: test-windows.sh --repeat N x64|x86|x86-trixie [CTEST ARGS...]" >&2; exit 2; }
    arches=("$1")
    shift
    ctest_args=("$@")
else
    arches=("$@")
    [ ${#arches[@]} -gt 0 ] || arches=(x64 x86 x86-trixie)
fi
for arch in "${arches[@]}"; do
    [[ "$arch" = x64 || "$arch" = x86 || "$arch" = x86-trixie ]] ||
        { echo "usage: test-windows.sh [x64] [x86] [x86-trixie]" >&2; exit 2; }
done
# The build an architecture tests: both 32-bit suites test the shipped one.
preset_of() { echo "windows-${1%-trixie}"; }

if [ -z "${DISPLAY:-}" ]; then
    echo "test-windows.sh: DISPLAY is not set; run it through tools/with-display" >&2
    exit 2
fi
owner=false
results_begin && owner=true

# build PRESET...: the Windows builds.
build() {
    for preset in "$@"; do
        cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset"
    done
}

export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=-all
# No debugger for a program that crashes: it ends at once, and its test fails
# with the crash, instead of waiting for a winedbg that cannot attach under
# qemu-i386 until CTest's timeout.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# A Windows program that fails leaves its status and Wine's own error lines
# in its output (tools/wine-report.sh).
export VELQOR_WINE_REPORT=1

# Removed at the end, pass or fail: about 700 MB, and nothing in it is kept;
# so is the folder that Debian's wineserver makes for the prefix under $TMPDIR
# (or /tmp): where no /run/user/UID exists, a folder whose name the prefix's
# file "wineserver" holds; in a root, whose /run/user/UID is that temporary
# folder (tools/x86-run), wine/server-DEVICE-INODE of the prefix.
remove_prefix() {
    "${wineserver[@]}" -k 2>/dev/null; "${wineserver[@]}" -w 2>/dev/null
    local server_tmp tmp=${TMPDIR:-/tmp} id
    server_tmp=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || true
    [[ "$server_tmp" =~ ^wine-[A-Za-z0-9]+$ ]] && rm -rf "$tmp/$server_tmp"
    if id=$(stat -c '%d %i' "$WINEPREFIX" 2>/dev/null); then
        rm -rf "$tmp/wine/server-$(printf '%x-%x' $id)"
        rmdir "$tmp/wine" 2>/dev/null || true
    fi
    rm -rf "$WINEPREFIX" || true
}

# A fresh prefix for the tests, with one server kept running for every Wine
# call that follows (each call then takes a tenth of a second, not more than one).
make_prefix() {
    "${wineserver[@]}" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
    "${wineserver[@]}" -w
    # Wine's own fonts (Tahoma, Marlett for the caption buttons, MS Sans Serif):
    # the 64-bit loader started directly does not look in their folder.
    ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    "${wineserver[@]}" -p
    # Without a window manager Wine draws the captions itself.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no system.reg in $WINEPREFIX" >&2; exit 1; }
}

# skippable COMMAND...: a script that ends with 77 skips as a whole, which
# counts as a skip of the part, its reason in the output.
skippable() {
    local status=0
    "$@" || status=$?
    if [ "$status" -eq 77 ]; then
        record skipped "$VELQOR_PART"
        return 0
    fi
    return "$status"
}

# The browser test runs the prefix's server in namespaces of its own: the
# shared one stops for it and starts again after it.
browsers_under_wine() {
    local status=0
    "${wineserver[@]}" -k || true
    "${wineserver[@]}" -w
    bash tests/browsers/browser_links.sh wine "$@" || status=$?
    "${wineserver[@]}" -p
    return $status
}

# suite ARCH: the Windows tests on the build of that architecture.
suite() {
    local arch=$1 preset build p=windows-$1 timeout suffix=
    preset=$(preset_of "$arch")
    build=build/$preset
    if [ "$arch" = x64 ]; then
        echo "== Windows x64: the 64-bit build under the host's Wine"
        wine=$root/tools/wine64-run
        wineserver=(/usr/lib/wine/wineserver64)
        unset VELQOR_WINE_HOST VELQOR_WINE_WAIT_SCALE VELQOR_X86_SUITE
        timeout=120
    else
        if [ "$arch" = x86-trixie ]; then
            echo "== Windows x86 under Debian 13's Wine 10: the shipped 32-bit build under 32-bit Wine in build/x86-root-trixie"
            export VELQOR_X86_SUITE=trixie
            suffix=-trixie
        else
            echo "== Windows x86: the shipped 32-bit build under 32-bit Wine in build/x86-root"
            export VELQOR_X86_SUITE=bookworm
        fi
        part "$p/32-bit root" tools/x86-root "$VELQOR_X86_SUITE" || return 1
        wine=$root/tools/wine32-run
        # The root's 64-bit wineserver serves its 32-bit programs too.
        wineserver=("$root/tools/wine32-run" wineserver)
        export VELQOR_WINE_HOST=$root/tools/x86-run
        # Emulated, each 32-bit program takes a second or more to start: the
        # scripts wait three times as long for windows, boxes and the game.
        export VELQOR_WINE_WAIT_SCALE=3
        timeout=300
    fi
    # The scripts of the end-to-end tests take this Wine (tests/windows/wine_ui.sh).
    export VELQOR_WINE=$wine
    export WINEPREFIX="$root/$build/test-prefix$suffix"
    # A patch registers its schemes with the Linux desktop: not the user's own.
    export XDG_DATA_HOME="$root/$build/test-home$suffix/data" XDG_CONFIG_HOME="$root/$build/test-home$suffix/config"
    trap remove_prefix EXIT
    part "$p/prefix" make_prefix || { remove_prefix; trap - EXIT; return 1; }

    if [ -n "$repeat" ]; then
        ctest_repeat "$repeat" "$p/ctest" --preset "$preset" --timeout $timeout "${ctest_args[@]}" || true
    else
        part "$p/ctest" run_ctest --preset "$preset" --timeout $timeout || true

        # The end-to-end tests, each a part of its own.
        local exe=$build/bin/velqor.exe game=$build/bin/fake_game.exe shots=$build/screenshots$suffix
        mkdir -p "$shots"
        part "$p/patch_then_link" bash tests/windows/patch_then_link.sh "$exe" "$game" "$shots" || true
        part "$p/blank_folder_then_link" bash tests/windows/blank_folder_then_link.sh "$exe" "$game" "$shots" || true
        part "$p/patch_then_undo" bash tests/windows/patch_then_undo.sh "$exe" "$game" "$shots" || true
        # Links from the Linux desktop (xdg-open) through Wine to the game.
        part "$p/wine_xdg_open_to_game" bash tests/desktop/wine_xdg_open_to_game.sh "$exe" "$game" \
            tests/faults/hostile_links.sh "$shots" || true
        # Plasma 6's road (kde-open), where a Plasma 6 kde-open is beside this
        # Wine (Debian 13's root); elsewhere a skip with its reason.
        part "$p/wine_plasma6_to_game" skippable bash tests/desktop/wine_plasma6_to_game.sh "$exe" "$game" \
            "$build/bin/velqor-wine-probe.exe" || true
        # Files planted where velqor.exe writes and removes its own under Wine.
        part "$p/wine_planted_files" bash tests/desktop/wine_planted_files.sh "$build/bin/velqor-wine-probe.exe" || true
        # Links clicked in Chromium and Firefox, through the launcher to the game.
        if [ "$arch" = x64 ]; then part "$p/browser_links" browsers_under_wine "$exe" "$game" "$shots" || true; fi
        if [ "$arch" = "${arches[0]}" ]; then part "$p/shipped file" inspect_shipped || true; fi
    fi
    remove_prefix
    trap - EXIT
}

# The shipped file's resources and imports, and its version record read by
# the 64-bit reader (the x86 suite's CTest reads it with the 32-bit one too).
inspect_shipped() {
    echo "== Windows: the shipped 32-bit velqor.exe"
    exe=build/windows-x86/bin/velqor.exe
    resources=$(wrestool -l "$exe")
    echo "$resources"
    for type in "type=version" "type=group_icon" "--type=24 "; do
        grep -q -- "$type" <<<"$resources" || { echo "FAIL: $exe has no $type resource" >&2; exit 1; }
    done
    # The version record, read through the system's version API by a 64-bit
    # program.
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
}

status=0
failed_before=$(grep -c $'\tfailed\t' "$VELQOR_RESULTS/tests.tsv" || true)
# Repeats need only their own build; a whole run inspects the shipped 32-bit
# file too.
presets=(windows-x86 windows-x64)
[ -z "$repeat" ] || presets=("$(preset_of "${arches[0]}")")
if part "windows-${arches[0]}/build" build "${presets[@]}"; then
    for arch in "${arches[@]}"; do
        suite "$arch" || status=1
    done
else
    status=1
fi
if $owner; then
    summary=results_summary
    [ -z "$repeat" ] || summary=repeat_summary
    $summary || status=1
    rm -rf "$VELQOR_RESULTS"
    exit "$status"
else
    # Only what this run recorded: the parts before it may have failed too.
    [ "$(grep -c $'\tfailed\t' "$VELQOR_RESULTS/tests.tsv" || true)" -eq "$failed_before" ] && [ "$status" -eq 0 ]
fi
