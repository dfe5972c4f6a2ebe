#!/usr/bin/env bash
# Builds velqor.exe for 32- and 64-bit Windows and runs the Windows tests of
# each build under Wine: `ctest --preset windows-x64`, then
# `ctest --preset windows-x86`, each that platform's whole suite (the
# GoogleTest programs, the end-to-end scripts, the links from the Linux
# desktop and, on the 64-bit build, from real browsers), in a throwaway prefix
# that its fixture makes and removes (tests/windows/CMakeLists.txt). The
# 64-bit build runs under the host's Wine; the shipped 32-bit build under the
# 32-bit Wine of build/x86-root (made once by tools/x86-root, entered by
# tools/x86-run; its 32-bit code runs under qemu-i386), Debian 12's Wine 8.0
# with its xdg-utils 1.1.3, and under the Wine 10.0 of Debian 13's root
# build/x86-root-trixie (x86-trixie, `ctest --preset windows-x86-trixie`),
# with its xdg-utils 1.2.1 and Plasma 6's kde-open. The shipped file's
# resources and imports are inspected too.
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
# the others need (the build, the 32-bit root) ends its architecture's tests
# when it fails, as a failure.
#
# Needs DISPLAY: an X server of at least 1024 x 768 (tools/with-display
# starts an Xvfb of 1280 x 1024 x 24). Screenshots land in
# build/windows-<arch>/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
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
    ctest_args=()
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
        # (Configured once: tools/test says why.)
        [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset"
    done
}

# suite ARCH: the Windows tests on the build of that architecture (the test
# preset windows-ARCH).
suite() {
    local arch=$1 p=windows-$1
    if [ "$arch" = x64 ]; then
        echo "== Windows x64: the 64-bit build under the host's Wine"
    elif [ "$arch" = x86-trixie ]; then
        echo "== Windows x86 under Debian 13's Wine 10: the shipped 32-bit build under 32-bit Wine in build/x86-root-trixie"
        part "$p/32-bit root" tools/x86-root trixie || return 1
    else
        echo "== Windows x86: the shipped 32-bit build under 32-bit Wine in build/x86-root"
        part "$p/32-bit root" tools/x86-root bookworm || return 1
    fi
    if [ -n "$repeat" ]; then
        ctest_repeat "$repeat" "$p/ctest" --preset "$p" "${ctest_args[@]}" || true
    else
        part "$p/ctest" run_ctest --preset "$p" "${ctest_args[@]}" || true
        if [ "$arch" = "${arches[0]}" ]; then part "$p/shipped file" inspect_shipped || true; fi
    fi
}

# The shipped file's resources and imports (its version record is read by
# the version record tests of both builds' CTest).
inspect_shipped() {
    echo "== Windows: the shipped 32-bit velqor.exe"
    exe=build/windows-x86/bin/velqor.exe
    resources=$(wrestool -l "$exe")
    echo "$resources"
    for type in "type=version" "type=group_icon" "--type=24 "; do
        grep -q -- "$type" <<<"$resources" || { echo "FAIL: $exe has no $type resource" >&2; exit 1; }
    done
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
# file too, and the 64-bit suite reads its version record.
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
