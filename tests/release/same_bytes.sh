#!/usr/bin/env bash
# Builds velqor.exe of a Windows preset a second time and compares it byte for
# byte with the one in build/<preset>/bin: a copy of this checkout's sources
# (uncommitted changes included, builds left out) in a temporary folder
# elsewhere, so at another path of another length, built later, in another
# time zone and locale, with a build folder of its own. Only the velqor target
# is built. A difference fails, naming each offset that differs.
#
#   same_bytes.sh [windows-x86|windows-x64]    windows-x86 when none is named
#   same_bytes.sh --compare FILE1 FILE2         only the comparison: a rebuild
#                                               against a downloaded velqor.exe
source "$(dirname "$0")/../lib/test-lib.sh"
cd "$(dirname "$0")/../.."
root=$(pwd)

work_folder tmp same-bytes

# compare FIRST SECOND: 0 when the two files hold the same bytes; else it
# names each offset that differs (from 0, in hex), the part of the file it
# lies in (the headers before the first section, a section, or after them
# all) and both bytes, and returns 1.
compare() {
    local first=$1 second=$2
    if cmp -s "$first" "$second"; then
        echo "same bytes: $(sha256sum "$first" | cut -d' ' -f1)  $first ($(stat -c %s "$first") bytes)"
        return 0
    fi
    # objdump -h: file offset, name and size (hex) of each section that has
    # bytes in the file, in file order. The 64-bit objdump reads both kinds.
    local sections
    sections=$(x86_64-w64-mingw32-objdump -h "$first" 2>/dev/null |
        awk '$1 ~ /^[0-9]+$/ && $6 !~ /^0+$/ { print $6, $2, $3 }' | sort) || true
    part_of() {
        local offset=$1 start name size
        [ -n "$sections" ] || { echo "?"; return; }
        while read -r start name size; do
            if (( offset < 16#$start )); then echo "headers"; return; fi
            if (( offset < 16#$start + 16#$size )); then echo "$name"; return; fi
        done <<<"$sections"
        echo "after the sections"
    }
    echo "FAIL: $first and $second differ" >&2
    echo "  sizes: $(stat -c %s "$first") and $(stat -c %s "$second") bytes" >&2
    # cmp -l: offset from 1, then both bytes in octal; where one file ends
    # before the other, cmp says so on standard error.
    local differences count
    differences=$(cmp -l "$first" "$second" 2>"$tmp/cmp-notes" || true)
    count=$(grep -c . <<<"$differences" || true)
    echo "  $count of the bytes that both files have differ; offset (from 0), part of the file, the two bytes:" >&2
    [ -z "$differences" ] || head -n 40 <<<"$differences" | while read -r at a b; do
        printf '  0x%06x  %-20s %02x %02x\n' "$((at - 1))" "$(part_of "$((at - 1))")" "$((8#$a))" "$((8#$b))" >&2
    done
    if (( count > 40 )); then echo "  ... and $((count - 40)) more" >&2; fi
    sed 's/^/  /' "$tmp/cmp-notes" >&2
    return 1
}

if [ "${1:-}" = --compare ]; then
    [ $# -eq 3 ] || { echo "usage: same_bytes.sh --compare FILE1 FILE2" >&2; exit 2; }
    compare "$2" "$3"
    exit
fi

preset=${1:-windows-x86}
case $preset in
    windows-x86 | windows-x64) ;;
    *) echo "usage: same_bytes.sh [windows-x86|windows-x64]" >&2; exit 2 ;;
esac

# The first build, where it always is (brought up to date if it was not).
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target velqor >/dev/null
first=$root/build/$preset/bin/velqor.exe

src=$tmp/second-build/of-the-same-sources
mkdir -p "$src"
# The files git knows and those it would add, as they are now; a file deleted
# but not yet committed is left out, as the first build no longer has it.
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done |
    tar --null -T - -cf - | tar -xf - -C "$src"

echo "second build of the $preset velqor.exe, in $src"
(
    cd "$src"
    unset SOURCE_DATE_EPOCH
    export TZ=Pacific/Kiritimati LC_ALL=C LANG=C
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target velqor >/dev/null
)
compare "$first" "$src/build/$preset/bin/velqor.exe"
