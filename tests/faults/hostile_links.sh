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
source "$(dirname "$0")/../lib/test-lib.sh"
velqor=$1 open=$2 reg=$3

work_folder root links
export VELQOR_SYSTEM_ROOT=$root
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

# Each row of the table: a name, the link, and the address the game must get
# (or that nothing starts).
read_links "$(data_file hostile_links.txt)"

for type in set setx; do
  # REG_SZ as the patch writes it; REG_EXPAND_SZ with a reference of its own.
  if [ $type = set ]; then
    "$reg" set 'ut2k3\shell\open\command' '' 'c:\ut2003\system\velqor.exe "%1"'
  else
    "$reg" setx 'ut2k3\shell\open\command' '' '%VELQOR_DRIVE%\ut2003\system\velqor.exe "%1"'
  fi
  for ((i = 0; i < ${#links[@]}; i += 3)); do
    link=${links[i+1]} expected=${links[i+2]}
    check_begin "${links[i]} ($type)"
    rm -f "$root"/starts/*
    # The output pipe stays open until velqor-open, the handler copy and the
    # game have all ended: reading it to its end waits for all three.
    output=$(env -u DISPLAY "$open" "$link" 2>&1) || flag "velqor-open failed: $output"
    starts=("$root"/starts/*.arg)
    [ -e "${starts[0]}" ] || starts=()
    grep -qs -- "$VELQOR_CANARY" "$root"/starts/* && flag "the canary reached the game"
    if [ "$expected" = "$not_started" ]; then
      [ ${#starts[@]} -eq 0 ] || flag "the game started with '$(head -c 200 "${starts[0]}")'"
      grep -q "The link holds no valid address." <<< "$output" || flag "no message: $output"
      check_end
      continue
    fi
    if [ ${#starts[@]} -ne 1 ]; then
      flag "the game started ${#starts[@]} times: $output"
      check_end
      continue
    fi
    record=${starts[0]%.arg}
    [ "$(cat "$record")" = "1 2" ] || flag "argument count and window style '$(cat "$record")', expected '1 2'"
    [ "$(cat "${starts[0]}")" = "$expected" ] ||
      flag "the game got '$(head -c 200 "${starts[0]}")', expected '${expected:0:200}'"
    check_end
  done
done
test_done "$((${#links[@]} / 3)) hostile links, with a REG_SZ and a REG_EXPAND_SZ command"
