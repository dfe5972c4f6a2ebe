# What the tests of links from the Linux desktop to the stand-in's games
# share: fake installs of both games that record each start, the patch by a
# click on "!!! Patch !!!", and the checks of what a game got. Sourced after
# tests/support/on_display.sh; expects $root, VELQOR_SYSTEM_ROOT and $reg
# (velqor-reg).

# Fake installs of both games, and UT2003 holding the unreal scheme as the
# last game installed leaves it. Each game keeps, for each start, its argument
# count, window style and name in $root/starts/<pid>, and its first argument
# byte for byte in $root/starts/<pid>.arg.
fake_games() {
    local c=$VELQOR_SYSTEM_ROOT/drive_c game
    mkdir -p "$c/unrealtournament/system" "$c/ut2003/system" "$root/starts"
    for game in "$c/ut2003/system/UT2003.exe" "$c/unrealtournament/system/unrealtournament.exe"; do
        cat > "$game" <<GAME
#!/bin/sh
printf '%s %s %s' "\$#" "\$VELQOR_WINDOW_STYLE" "\$(basename "\$0")" > "$root/starts/\$\$"
printf '%s' "\$1" > "$root/starts/\$\$.arg"
GAME
        chmod +x "$game"
    done
    "$reg" set unreal "" "URL:Unreal Tournament Protocol"
    "$reg" set 'unreal\shell\open\command' "" 'c:\ut2003\System\UT2003.exe "%1"'
}

# Starts VELQOR, clicks "!!! Patch !!!" (3240,2880 twips, 1215 x 375, at 15
# twips a pixel), takes SHOT of the message into $shots (when set) and closes
# it and the program; ut2k3 must then be registered.
patch_by_click() {  # patch_by_click VELQOR SHOT
    "$1" & pid=$!
    local main box
    main=$(wait_window '^Velqor$') || fail "the main window did not open"
    xdotool mousemove --window "$main" 256 204 click 1
    box=$(wait_window '^velqor$' "$main") || fail "no message box after the patch"
    sleep 0.3
    [ -n "${shots:-}" ] && mkdir -p "$shots" && import -window "$box" -strip "$shots/$2"
    xdotool mousemove --window "$box" 5 5 key Return
    kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
    [ "$("$reg" get 'ut2k3\Shell\open\command' '')" = 'c:\ut2003\system\velqor.exe "%1"' ] || fail "ut2k3 was not registered"
}

forget_starts() { rm -f "$root"/starts/*; }
started() { local s=("$root"/starts/*.arg); [ -e "${s[0]}" ] && echo "${#s[@]}" || echo 0; }
# The handler copy starts UT2003 minimized (2); the shell starts UT itself as a
# normal window (1).
expect_start() {  # expect_start GAME WINDOW-STYLE ARGUMENT [WHAT]: exactly one start so
    local what=${4:+$4: }
    [ "$(started)" = 1 ] || fail "$what$(started) starts, expected one of $1"
    local record=("$root"/starts/*.arg)
    [ "$(cat "${record[0]%.arg}")" = "1 $2 $1" ] || fail "${what}started as '$(cat "${record[0]%.arg}")', expected '1 $2 $1'"
    [ "$(cat "${record[0]}")" = "$3" ] || fail "$what$1 got '$(cat "${record[0]}")', expected '$3'"
}
