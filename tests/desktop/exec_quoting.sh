#!/usr/bin/env bash
# The Exec quoting of our desktop entries, read back by GIO (what GNOME and
# browsers use): each program path and argument must arrive as it was, the
# link after them, for paths with blanks, quotes, backslashes, $ and %.
#   exec_quoting.sh VELQOR-DESKTOP-ENTRY
source "$(dirname "$0")/../lib/test-lib.sh"
tool=$1
command -v gio >/dev/null && command -v desktop-file-validate >/dev/null ||
    fail "gio or desktop-file-validate is missing (tools/install-deps)"
dir=$(mktemp -d /tmp/velqor-exec-XXXXXX)
at_exit rm -rf "$dir"
export HOME=$dir XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config

# A program in a folder whose name needs every kind of quoting; it writes its
# arguments, one to a line, and renames the file into place when done. (No %
# in the program's own path: GIO looks for the program before it turns %% into
# %, and would not find it.)
folder="$dir/my games \$HOME \"q\" back\\slash it's"
mkdir -p "$folder"
printer="$folder/print args"
cat > "$printer" <<PRINT
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done > "$dir/args.part" && mv "$dir/args.part" "$dir/args"
PRINT
chmod +x "$printer"

arguments=(
  'VELQOR_SYSTEM_ROOT=/plain/path'
  '/with blank'
  'quote"inside'
  '$HOME and `id`'
  'back\slash\\two'
  '100%u %% %1'
  "it's; a & b | c > d < e ~f *g ?h #i (j)"
  $'tab\there'
  'ü€中'
  ''
)
for arg in "${arguments[@]}"; do
    check_begin "argument $(printf '%q' "$arg")"
    "$tool" ut2k3 "$printer" "$arg" > "$dir/t.desktop"
    desktop-file-validate "$dir/t.desktop" || { flag "the entry does not validate"; check_end; continue; }
    rm -f "$dir/args"
    gio launch "$dir/t.desktop" 'ut2k3://127.0.0.1:7777/' || true
    for _ in $(seq 50); do [ -f "$dir/args" ] && break; sleep 0.1; done
    expected=$(printf '%s\n' "$arg" 'ut2k3://127.0.0.1:7777/')
    got=$(cat "$dir/args" 2>/dev/null || echo '<not started>')
    if [ "$got" != "$expected" ]; then
        grep ^Exec= "$dir/t.desktop" >&2
        flag "the program got: $got"
    fi
    check_end
done
test_done "${#arguments[@]} arguments through GIO's reading of Exec"
