#!/usr/bin/env bash
# The launcher that a Wine desktop entry runs with /bin/sh, run with a fake
# Wine loader that records what it was given: the prefix, the program and the
# link, byte for byte, for paths that need every kind of quoting and for
# hostile links and links that a desktop decoded. Nothing in a link may be
# expanded, and a canary variable of the environment must reach nothing.
#   wine_launcher.sh VELQOR-DESKTOP-ENTRY
source "$(dirname "$0")/../lib/test-lib.sh"
tool=$1
dir=$(mktemp -d /tmp/velqor-launcher-XXXXXX)
at_exit rm -rf "$dir"

# A loader and a prefix in folders whose names need quoting, "=" included.
folder="$dir/wine=1 it's \$HOME \"q\" \`id\`"
mkdir -p "$folder"
loader="$folder/wine64"
cat > "$loader" <<LOADER
#!/bin/sh
{ printf '%s\n' "\$WINEPREFIX" "\$WINELOADER" "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } > "$dir/got"
LOADER
chmod +x "$loader"
prefix="$dir/my prefix=x"
program='c:\ut 2003\it'"'"'s\velqor.exe'
"$tool" --wine-launcher ut2k3 "$prefix" "$loader" "$program" > "$dir/launcher.sh"

export VELQOR_CANARY=canary-7f3a
canary=$VELQOR_CANARY
# Each case: the link as a desktop hands it to the entry, and the link the
# loader must get: as clicked, each byte that no URI can hold as %XX (KDE
# hands %20 on as a blank, %C3%BC as the letter in UTF-8), nothing expanded.
cases=(
  'ut2k3://127.0.0.1:7777/'                             'ut2k3://127.0.0.1:7777/'
  'ut2k3://127.0.0.1:7777/?Name=Player%20One'           'ut2k3://127.0.0.1:7777/?Name=Player%20One'
  'ut2k3://127.0.0.1:7777/?Name=Player One'             'ut2k3://127.0.0.1:7777/?Name=Player%20One'
  'ut2k3://127.0.0.1:7777/?Name=Jürgen'                 'ut2k3://127.0.0.1:7777/?Name=J%C3%BCrgen'
  'ut2k3://%VELQOR_CANARY%:7777/'                       'ut2k3://%VELQOR_CANARY%:7777/'
  'ut2k3://evil.example:7777/?Name=%VELQOR_CANARY%'     'ut2k3://evil.example:7777/?Name=%VELQOR_CANARY%'
  'ut2k3://evil.example/?n=$VELQOR_CANARY&m=${VELQOR_CANARY}' 'ut2k3://evil.example/?n=$VELQOR_CANARY&m=$%7BVELQOR_CANARY%7D'
  'ut2k3://x/$(id)`id`;id|id&id'                        'ut2k3://x/$(id)%60id%60;id%7Cid&id'
  'ut2k3://x/%1'                                        'ut2k3://x/%1'
  'ut2k3://x/%*'                                        'ut2k3://x/%*'
  'ut2k3://x/%~dp0%~1'                                  'ut2k3://x/%~dp0%~1'
  'ut2k3://1.2.3.4:7777/ -log'                          'ut2k3://1.2.3.4:7777/%20-log'
  '-v'                                                  '-v'
  'ut2k3://ü€中/'                                      'ut2k3://%C3%BC%E2%82%AC%E4%B8%AD/'
  'ut2k3://a\b\'                                        'ut2k3://a%5Cb%5C'
  'ut2k3://a"b'                                         'ut2k3://a%22b'
  'ut2k3://127.0.0.1:7777/" -log "'                     'ut2k3://127.0.0.1:7777/%22%20-log%20%22'
  $'ut2k3://a\tb\n\\'                                  'ut2k3://a%09b%0A%5C'
  ''                                                    ''
)
# run_launcher LINK: the loader's record, or why there is none.
run_launcher() {
    rm -f "$dir/got"
    /bin/sh "$dir/launcher.sh" "$1" 2>"$dir/err" || { echo "status $?: $(cat "$dir/err")"; return; }
    cat "$dir/got"
}
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    link=${cases[i]} expected=${cases[i+1]}
    want=$(printf '%s\n' "$prefix" "$loader" 2 "$program" "$expected")
    check_begin "$(printf '%q' "$link")"
    got=$(run_launcher "$link")
    [ "$got" = "$want" ] || flag "the loader got: $got"
    grep -q "$canary" <<<"$got" && flag "the canary leaked"
    check_end
done
# Every byte but NUL, in a link, written as the stand-in's desktop road writes
# it: the launcher's awk reads bytes, not the letters of the locale.
export LC_ALL=C.UTF-8
check_begin "every byte but NUL in a link"
for ((byte = 1; byte < 256; byte++)); do
    link=$(printf "ut2k3://a\\$(printf %03o $byte)b/")
    want=$(printf '%s\n' "$prefix" "$loader" 2 "$program" "$("$tool" --as-uri "$link")")
    got=$(run_launcher "$link")
    [ "$got" = "$want" ] || flag "byte $byte: the loader got: $got"
done
check_end
unset LC_ALL
check_begin "no link, or two: nothing runs"
rm -f "$dir/got"
/bin/sh "$dir/launcher.sh" 2>/dev/null && flag "no link: status 0"
/bin/sh "$dir/launcher.sh" a b 2>/dev/null && flag "two links: status 0"
[ -e "$dir/got" ] && flag "the loader ran"
check_end
test_done "$((${#cases[@]} / 2)) links and every byte through the Wine launcher"
