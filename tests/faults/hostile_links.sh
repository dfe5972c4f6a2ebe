#!/usr/bin/env bash
# Hostile links through the real programs, as the shell hands them over:
# velqor-open finds the ut2k3 command in the store and starts the handler copy
# with the link in the place of %1; the copy starts the fake game beside it.
# The game must start with nothing but a valid address, or not at all. A
# canary variable in the environment, named in links in every form a shell or
# Windows would expand, must reach nothing: the links reach the game as
# clicked, whether the command is a REG_SZ or a REG_EXPAND_SZ (whose own
# references are expanded before the link goes in).
#   hostile_links.sh VELQOR VELQOR-OPEN VELQOR-REG
set -euo pipefail
velqor=$1 open=$2 reg=$3

root=$(mktemp -d -t velqor-links-XXXXXX)
export VELQOR_SYSTEM_ROOT=$root
trap 'rm -rf "$root"' EXIT
system=$root/drive_c/ut2003/system
mkdir -p "$system" "$root/starts"
cp "$velqor" "$system/velqor.exe"
# The game keeps, for each start, its argument count and window style, and
# its first argument byte for byte.
cat > "$system/UT2003.exe" <<GAME
#!/bin/sh
printf '%s %s' "\$#" "\$VELQOR_WINDOW_STYLE" > "$root/starts/\$\$"
printf '%s' "\$1" > "$root/starts/\$\$.arg"
GAME
chmod +x "$system/UT2003.exe"
export VELQOR_CANARY=canary-5e1d VELQOR_DRIVE=c:

long=$(head -c 102400 /dev/zero | tr '\0' a)
none='<not started>'
# Each case: a name, the link, and the address the game must get (or $none).
cases=(
  "plain address"            'ut2k3://127.0.0.1:7777/'               '127.0.0.1:7777'
  "quote closing %1"         'ut2k3://127.0.0.1:7777/" -log "'       "$none"
  "quote and a switch"       'ut2k3://127.0.0.1/" "-server'          "$none"
  "blank"                    'ut2k3://1.2.3.4:7777/ -log=x.log'      "$none"
  "tab"                      $'ut2k3://1.2.3.4\t-log'                "$none"
  "newline"                  $'ut2k3://1.2.3.4\n-log'                "$none"
  "carriage return"          $'ut2k3://1.2.3.4\r'                    "$none"
  "control character"        $'ut2k3://a\x01b'                       "$none"
  "delete character"         $'ut2k3://a\x7fb'                       "$none"
  "leading -"                'ut2k3://-log'                          "$none"
  "leading - in quotes"      'ut2k3://"-log"'                        "$none"
  "leading - after slashes"  'ut2k3:///-log'                         "$none"
  "no address"               'ut2k3://'                              ''
  "quote inside"             'ut2k3://a"b'                           'ab'
  "shell syntax"             'ut2k3://$(id);`id`|x&y'                '$(id);`id`|x&y'
  "percent escapes"          'ut2k3://127.0.0.1%3A7777/%22%20-log'   '127.0.0.1%3A7777%22%20-log'
  "a %1 of its own"          'ut2k3://x/%1'                          'x%1'
  "a %* of its own"          'ut2k3://x/%*'                          'x%*'
  "a %~ of its own"          'ut2k3://x/%~dp0%~1%~'                  'x%~dp0%~1%~'
  "canary in the address"    'ut2k3://%VELQOR_CANARY%:7777/'         '%VELQOR_CANARY%:7777'
  "canary after ?"           'ut2k3://evil.example:7777/?Name=%VELQOR_CANARY%' 'evil.example:7777?Name=%VELQOR_CANARY%'
  "canary in lower case"     'ut2k3://x/?n=%velqor_canary%'          'x?n=%velqor_canary%'
  "canary doubled %"         'ut2k3://x/?n=%%VELQOR_CANARY%%'        'x?n=%%VELQOR_CANARY%%'
  "canary, shell forms"      'ut2k3://x/?n=$VELQOR_CANARY&m=${VELQOR_CANARY}' 'x?n=$VELQOR_CANARY&m=${VELQOR_CANARY}'
  "outside Windows-1252"     'ut2k3://ü€中/'                         'ü€?'
  "no-break space"           $'ut2k3://a\u00a0-log'                  $'a\u00a0-log'
  "line separator"           $'ut2k3://a\u2028-log'                  'a?-log'
  "100 kB"                   "ut2k3://$long"                         "$long"
)

failures=0
fail() { echo "FAIL [$1]: $2" >&2; failures=$((failures + 1)); }
for type in set setx; do
  # REG_SZ as the patch writes it; REG_EXPAND_SZ with a reference of its own.
  if [ $type = set ]; then
    "$reg" set 'ut2k3\shell\open\command' '' 'c:\ut2003\system\velqor.exe "%1"'
  else
    "$reg" setx 'ut2k3\shell\open\command' '' '%VELQOR_DRIVE%\ut2003\system\velqor.exe "%1"'
  fi
  for ((i = 0; i < ${#cases[@]}; i += 3)); do
    name="${cases[i]} ($type)" link=${cases[i+1]} expected=${cases[i+2]}
    rm -f "$root"/starts/*
    # The output pipe stays open until velqor-open, the handler copy and the
    # game have all ended: reading it to its end waits for all three.
    output=$(env -u DISPLAY "$open" "$link" 2>&1) || fail "$name" "velqor-open failed: $output"
    starts=("$root"/starts/*.arg)
    [ -e "${starts[0]}" ] || starts=()
    grep -qs -- "$VELQOR_CANARY" "$root"/starts/* && fail "$name" "the canary reached the game"
    if [ "$expected" = "$none" ]; then
      [ ${#starts[@]} -eq 0 ] || fail "$name" "the game started with '$(head -c 200 "${starts[0]}")'"
      grep -q "The link holds no valid address." <<< "$output" || fail "$name" "no message: $output"
      continue
    fi
    if [ ${#starts[@]} -ne 1 ]; then
      fail "$name" "the game started ${#starts[@]} times: $output"
      continue
    fi
    record=${starts[0]%.arg}
    [ "$(cat "$record")" = "1 2" ] || fail "$name" "argument count and window style '$(cat "$record")', expected '1 2'"
    [ "$(cat "${starts[0]}")" = "$expected" ] ||
      fail "$name" "the game got '$(head -c 200 "${starts[0]}")', expected '${expected:0:200}'"
  done
done
[ $failures -eq 0 ] || { echo "$failures failed checks in $((${#cases[@]} / 3)) hostile links" >&2; exit 1; }
echo "$((${#cases[@]} / 3)) hostile links, with a REG_SZ and a REG_EXPAND_SZ command: ok"
