#!/usr/bin/env bash
# The launcher that a Wine desktop entry runs with /bin/sh, run with a fake
# Wine loader that records what it was given: the prefix, the program and the
# link, byte for byte, for paths that need every kind of quoting and for
# hostile links. Nothing in a link may be expanded, and a canary variable of
# the environment must reach nothing.
#   wine_launcher.sh VELQOR-DESKTOP-ENTRY
set -euo pipefail
tool=$1
dir=$(mktemp -d /tmp/velqor-launcher-XXXXXX)
trap 'rm -rf "$dir"' EXIT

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
none='<not started>'
cases=(
  'ut2k3://127.0.0.1:7777/'                             started
  'ut2k3://%VELQOR_CANARY%:7777/'                       started
  'ut2k3://evil.example:7777/?Name=%VELQOR_CANARY%'     started
  'ut2k3://evil.example/?n=$VELQOR_CANARY&m=${VELQOR_CANARY}' started
  'ut2k3://x/$(id)`id`;id|id&id'                        started
  'ut2k3://x/%1'                                        started
  'ut2k3://x/%*'                                        started
  'ut2k3://x/%~'                                        started
  'ut2k3://x/%~dp0%~1'                                  started
  'ut2k3://1.2.3.4:7777/ -log'                          started
  '-v'                                                  started
  'ut2k3://ü€中/'                                      started
  'ut2k3://a\b\'                                        started
  'ut2k3://a"b'                                         "$none"
  'ut2k3://127.0.0.1:7777/" -log "'                     "$none"
  'ut2k3://a b\'                                        "$none"
  $'ut2k3://a\tb\\'                                     "$none"
)
failures=0
fail() { echo "FAIL [$1]: $2" >&2; failures=$((failures + 1)); }
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    link=${cases[i]} expected=${cases[i+1]}
    rm -f "$dir/got"
    status=0
    /bin/sh "$dir/launcher.sh" "$link" 2>"$dir/err" || status=$?
    if [ "$expected" = "$none" ]; then
        [ -e "$dir/got" ] && fail "$link" "the loader ran"
        [ $status -eq 1 ] || fail "$link" "status $status"
        grep -q 'not opened' "$dir/err" || fail "$link" "no message: $(cat "$dir/err")"
        continue
    fi
    [ $status -eq 0 ] || { fail "$link" "status $status: $(cat "$dir/err")"; continue; }
    want=$(printf '%s\n' "$prefix" "$loader" 2 "$program" "$link")
    [ "$(cat "$dir/got")" = "$want" ] || fail "$link" "the loader got: $(cat "$dir/got")"
    grep -q "$canary" "$dir/got" && fail "$link" "the canary leaked"
done
# No link, or two: nothing runs.
rm -f "$dir/got"
/bin/sh "$dir/launcher.sh" 2>/dev/null && fail "no link" "status 0"
/bin/sh "$dir/launcher.sh" a b 2>/dev/null && fail "two links" "status 0"
[ -e "$dir/got" ] && fail "no link or two" "the loader ran"
[ $failures -eq 0 ] || exit 1
echo "$((${#cases[@]} / 2)) links through the Wine launcher: ok"
