# What the end-to-end tests under Wine share: finding, clicking and closing
# windows, and reading the registry. Sourced; expects $wine and WINEPREFIX.

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

# The visible X window with exactly this title, letter case included (xdotool
# matches without regard to case: "velqor" would find "Velqor" too).
window_titled() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    return 1
}

# Waits up to 20 s for the window to appear, or to be gone.
find_window() {
    for _ in $(seq 100); do
        window_titled "$1" && return 0
        sleep 0.2
    done
    return 1
}

gone() {
    for _ in $(seq 100); do
        window_titled "$1" >/dev/null || return 0
        sleep 0.2
    done
    return 1
}

# Clicks a point of a window's client area given in twips (15 to a pixel
# here). Wine draws the frame itself: the client area is centred across and
# sits at the bottom.
click_twips() {
    local window=$1 client_width=$2 client_height=$3 x=$4 y=$5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local left=$(((WIDTH - client_width) / 2))
    local top=$((HEIGHT - client_height - left))
    xdotool mousemove --window "$window" $((left + x / 15)) $((top + y / 15)) click 1
}

# Alt+F4 with the pointer on the window: the keys go where the pointer is.
close_window() {
    xdotool mousemove --window "$1" 10 10
    xdotool key alt+F4
}

# The data of a registry value as `reg query` prints it ("" for the default).
reg_value() {
    local key=$1 name=$2 out
    if [ -z "$name" ]; then
        out=$("$wine" reg query "$key" /ve 2>/dev/null | tr -d '\r') || return 1
    else
        out=$("$wine" reg query "$key" /v "$name" 2>/dev/null | tr -d '\r') || return 1
    fi
    # "    <name>    REG_SZ    <data>"
    printf '%s\n' "$out" | sed -n 's/^    .*    REG_SZ    \(.*\)$/\1/p; s/^    .*    REG_SZ$//p' | head -n1
    printf '%s\n' "$out" | grep -q "REG_SZ" || return 1
}

expect_value() {
    local key=$1 name=$2 expected=$3 actual
    actual=$(reg_value "$key" "$name") || fail "$key [$name] is missing"
    [ "$actual" = "$expected" ] || fail "$key [$name] is '$actual', expected '$expected'"
    echo "   $key [${name:-default}] = $actual"
}
