#!/usr/bin/env bash
# Links clicked in real browsers reach the game: Debian's chromium and
# firefox-esr, each with a fresh profile, open a page served on 127.0.0.1 that
# holds five links; each link is clicked with xdotool and the browser's
# question ("Open ...?") answered with its keys, as a person does. The fake
# game must get exactly the address made from the link as the browser handed
# it on, once, and nothing that the click started may stay running.
#
#   browser_links.sh stand-in VELQOR VELQOR-OPEN VELQOR-REG [SCREENSHOT-FOLDER]
#   browser_links.sh wine VELQOR_EXE FAKE_GAME_EXE [SCREENSHOT-FOLDER]
#
# On the stand-in the patch is made by a click in its window; under Wine by a
# click in velqor.exe's, with Wine's own entries for both schemes planted
# beside Velqor's afterwards, and the links go through the desktop entry's launcher
# (WINEPREFIX, WINELOADER and VELQOR_WINE as for tests/desktop/
# wine_xdg_open_to_game.sh, with no wineserver running for the prefix: the
# test starts its own and stops it). Chromium runs as under GNOME
# (XDG_CURRENT_DESKTOP=GNOME), then as under KDE Plasma 5: it hands links to
# xdg-open, whose generic mode cannot open a scheme holding a digit, and which
# hands them to gio open and to kde-open5; Firefox asks GIO itself and runs
# with no desktop named. Each browser runs on a session bus of its own, as a
# desktop session gives it, ended with it.
#
# Run as root: the test makes network, PID and mount namespaces of its own, so
# that the browsers reach no network but loopback, everything they started
# ends with the test, and its X server's socket is its own. Home and XDG
# folders are throwaway ones.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/test-lib.sh"

if [ "${VELQOR_BROWSER_NAMESPACE:-}" != inside ]; then
    case ${1:-} in
        stand-in) [ $# -ge 4 ] ;;
        wine) [ $# -ge 3 ] ;;
        *) false ;;
    esac || { sed -n 's/^#   \(browser_links.sh .*\)/usage: \1/p' "$0" >&2; exit 2; }
    for tool in chromium firefox-esr xdotool Xvfb unshare ip xdg-open gio kde-open5 import perl dbus-daemon; do
        command -v $tool >/dev/null || fail "$tool is missing (tools/install-deps)"
    done
    [ "$(id -u)" -eq 0 ] || fail "run as root: the test makes namespaces of its own"
    if [ "$1" = wine ]; then
        # The prefix's server runs in the test's namespaces: the shared one
        # stops for it, and starts again after it.
        source "$here/../lib/wine.sh"
        wineserver -k || true
        wineserver -w
        # (Not on CTest's pipe, which the server would hold open.)
        at_exit eval 'wineserver -p >/dev/null 2>&1 </dev/null'
    fi
    env VELQOR_BROWSER_NAMESPACE=inside \
        unshare --net --pid --fork --mount-proc --propagation private bash "$0" "$@"
    exit
fi

# Inside the namespaces: this shell is their first process; when it ends, so
# does everything else in them.
mode=$1
shift
ip link set lo up
# The X sockets of this test's own server: in a PID namespace of its own, Xvfb
# cannot tell which of the others' lock files are alive.
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix

root=$(mktemp -d "${TMPDIR:-/tmp}/velqor-browsers-XXXXXX")
pid=
# Temporary files of everything started here go with the root: a browser
# that is ended leaves its own behind.
mkdir "$root/tmp"
export TMPDIR=$root/tmp
# Under Wine, the prefix's server runs in here, with its folder in this TMPDIR;
# Debian's Wine names that folder in the prefix's file "wineserver", which is
# put back as it was at the end, mode included (Wine makes a new folder when
# the file's mode is not its own), for the Wine outside.
if [ "$mode" = wine ]; then
    export WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
    if [ -e "$WINEPREFIX/wineserver" ]; then
        cp -p "$WINEPREFIX/wineserver" "$root/wineserver"
        rm "$WINEPREFIX/wineserver"
    fi
    restore_server_folder() {
        rm -f "$WINEPREFIX/wineserver"
        [ ! -e "$root/wineserver" ] || cp -p "$root/wineserver" "$WINEPREFIX/wineserver"
    }
fi
cleanup() {
    if [ "$mode" = wine ]; then
        "$WINESERVER" -k; "$WINESERVER" -w
        restore_server_folder
    fi
    # Every other process of the namespaces, before their files go.
    kill -KILL -1 2>/dev/null
    for _ in $(seq 100); do others_left || break; sleep 0.1; done
    rm -rf "$root"
}
# (No command substitution here: its own process would count.)
others_left() {
    local p
    for p in /proc/[0-9]*; do [ "${p#/proc/}" != 1 ] && [ -e "$p" ] && return 0; done
    return 1
}
at_exit cleanup

# -noreset: tools/with-display says why.
Xvfb -displayfd 3 -nolock -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$root/display" 2>/dev/null &
for _ in $(seq 100); do [ -s "$root/display" ] && break; sleep 0.1; done
[ -s "$root/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$root/display")

export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache \
    XDG_RUNTIME_DIR=$root/runtime XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION BROWSER \
    DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
# A browser that is ended must not leave a crash reporter behind.
export MOZ_CRASHREPORTER_DISABLE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The links, what the game they start is, and the address that game gets from
# the link as written. The %HOME% of the last one must stay as it is: no
# shell or Windows expansion may make it the home folder.
links=(
  'ut2k3://127.0.0.1:7777/'                    UT2003 '127.0.0.1:7777'
  'ut2k3://127.0.0.1:7777/?Name=Player%20One'  UT2003 '127.0.0.1:7777?Name=Player%20One'
  'unreal://127.0.0.1:7778/'                   UT     'unreal://127.0.0.1:7778/'
  'ut2k3://127.0.0.1:7777/?Name=%HOME%'        UT2003 '127.0.0.1:7777?Name=%HOME%'
  'ut2k3://127.0.0.1:7777/?Name=J%C3%BCrgen'   UT2003 '127.0.0.1:7777?Name=J%C3%BCrgen'
)

# Chromium percent-encodes each % that does not start a %XX code before it
# hands a link on (?Name=%HOME% as ?Name=%25HOME%25); Firefox hands links on
# as written.
handed_on() {  # handed_on BROWSER TEXT
    if [ "$1" = chromium ]; then perl -pe 's/%(?![0-9A-Fa-f]{2})/%25/g' <<<"$2"; else printf '%s\n' "$2"; fi
}

source "$test_lib/session-bus.sh"
source "$test_lib/desktop.sh"

step "the patch ($mode)"
if [ "$mode" = stand-in ]; then
    velqor=$1 open=$2 reg=$3 shots=${4:-}
    source "$test_lib/stand-in.sh"
    export VELQOR_SYSTEM_ROOT=$root/system
    fake_games
    patch_by_click "$velqor" browsers-stand-in-well-done.png
    # What each game got, for the checks below.
    forget_game_starts() { forget_starts; }
    game_started() { [ "$(started)" != 0 ]; }
    check_game() {  # check_game WHAT GAME ADDRESS
        if [ "$2" = UT2003 ]; then expect_start UT2003.exe 2 "$3" "$1"
        else expect_start unrealtournament.exe 1 "\"$3\"" "$1"; fi
        local record=("$root"/starts/*.arg)
        echo "   $(cat "${record[0]%.arg}" | cut -d' ' -f3) got $(cat "${record[0]}")"
    }
else
    velqor_exe=$1 fake_game=$2 shots=${3:-}
    source "$test_lib/wine.sh"
    # Wine's background services start with this server and stay. With no
    # session bus they would start one of their own through dbus-launch
    # (dbus-x11), which no browser's bus ends: an address that names no bus
    # keeps them from it.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$root/no-session-bus
    # One server for every Wine call here (tools/test-windows.sh)
    "$WINESERVER" -p
    fake_installs "$velqor_exe" "$fake_game"
    mkdir -p "$shots"
    start_velqor
    patch_and_read browsers-wine-well-done.png
    close_velqor
    # Started from Wine, the refresh of the desktop database runs on its own.
    for _ in $(seq "$(tries 50)"); do
        grep -qs '^x-scheme-handler/ut2k3=velqor-ut2k3.desktop;' "$XDG_DATA_HOME/applications/mimeinfo.cache" && break
        sleep 0.2
    done
    # Wine's own entries beside Velqor's, as Wine built from its sources
    # writes them: Velqor's must still be the one that runs.
    plant_wine_protocol_entries "$XDG_DATA_HOME/applications" "$(realpath "$WINEPREFIX")" "$root/wine-entries"
    export PATH="$root/wine-entries:$PATH"
    log_of() { [ "$1" = UT2003 ] && echo "$drive_c/ut2003/system/launch.log" || echo "$drive_c/unrealtournament/system/launch.log"; }
    forget_game_starts() { rm -f "$(log_of UT2003)"* "$(log_of UT)"*; }
    game_started() { [ -f "$(log_of UT2003)" ] || [ -f "$(log_of UT)" ] || [ -e "$root/wine-entries/ran" ]; }
    check_game() {  # check_game WHAT GAME ADDRESS
        local log other
        log=$(log_of "$2") other=$(log_of "$([ "$2" = UT2003 ] && echo UT || echo UT2003)")
        [ ! -e "$root/wine-entries/ran" ] || fail "$1: Wine's own entry ran: $(cat "$root/wine-entries/ran")"
        [ -f "$log" ] || fail "$1: $2 was not started"
        [ ! -e "$other.starts" ] || fail "$1: the other game was started too"
        [ "$(grep -c start "$log.starts")" = 1 ] || fail "$1: $2 was started $(grep -c start "$log.starts") times"
        logged_exactly "$log" "arguments=$3" || fail "$1: $2 got $(tr -d '\r' <"$log" | grep arguments=), expected arguments=$3"
        [ "$2" = UT2003 ] && { logged "$log" 'show=2' || fail "$1: UT2003 was not started minimized"; }
        echo "   $2 got $(tr -d '\r' <"$log" | sed -n 's/^arguments=//p')"
    }
fi

# From here on a failure also keeps what the screen showed.
failure_screenshot() {
    if [ -n "${shots:-}" ] && [ -n "${DISPLAY:-}" ]; then
        mkdir -p "$shots" && import -window root -strip "$shots/browsers-${mode:-}-failure.png" 2>/dev/null &&
            echo "(the screen at the failure: $shots/browsers-${mode:-}-failure.png)" >&2
    fi
}
on_failure failure_screenshot

# The road's processes that are still there: all but this test's shells, the X
# server, the page's server, the browsers' own programs (their helpers, such
# as Firefox's graphics tests, come and go), the session bus and what it
# started (the desktop portal, which Firefox asks for settings), and Wine's
# server and background services.
own_programs=("$BASH" "$(command -v Xvfb)" "$(command -v perl)" /usr/lib/chromium/* /usr/lib/firefox-esr/*
              "${WINESERVER:-/usr/lib/wine/wineserver64}")
# Whether the process is the bus's or came from it (its process group, or a
# parent that is).
of_session_bus() {  # of_session_bus PID
    local pid=$1 stat
    [ -n "${session_bus_pid:-}" ] || return 1
    for _ in $(seq 30); do
        [ "$pid" = "$session_bus_pid" ] && return 0
        read -r stat 2>/dev/null <"/proc/$pid/stat" || return 1
        stat=${stat##*) }
        set -- $stat
        [ "$3" = "$session_bus_pid" ] && return 0  # the process group
        pid=$2
        [ "$pid" -gt 1 ] || return 1
    done
    return 1
}
road_left() {
    local p comm program ours
    for p in /proc/[0-9]*; do
        read -r comm 2>/dev/null <"$p/comm" || continue
        of_session_bus "${p#/proc/}" && continue
        ours=
        for program in "${own_programs[@]}"; do [ "$p/exe" -ef "$program" ] && { ours=1; break; }; done
        [ -n "$ours" ] && continue
        case $comm in
            services.exe | winedevice.exe | plugplay.exe | explorer.exe | svchost.exe | rpcss.exe) ;;
            *) echo "${p#/proc/} $comm" ;;
        esac
    done
}

step "the page, served on 127.0.0.1:8080"
mkdir -p "$root/page"
{
    echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Velqor links</title><style>'
    # Side by side, each as high as the window: a click at a column's middle
    # hits its link whatever bars the browser shows above.
    echo 'body{margin:0;display:flex}a{flex:1;height:100vh;box-sizing:border-box;border:1px solid #888;background:#fff;padding:4px;font:14px sans-serif;word-break:break-all}'
    echo '</style></head><body>'
    for ((i = 0; i < ${#links[@]}; i += 3)); do echo "<a href=\"${links[i]}\">${links[i]}</a>"; done
    echo '</body></html>'
} > "$root/page/index.html"
# Each connection is served by a process of its own: a browser opens
# connections ahead of its requests, and one that sends nothing (Chromium's,
# while Firefox waited for the page) must not hold up the others.
perl -MIO::Socket::INET -e '
    my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1:8080", Listen => 8, ReuseAddr => 1) or die "listen: $!";
    open(my $f, "<", $ARGV[0]) or die; local $/; my $page = <$f>;
    $SIG{CHLD} = "IGNORE";
    while (my $c = $server->accept) {
        if (fork) { close $c; next }
        close $server;
        local $/ = "\n";
        while (my $line = <$c>) { last if $line =~ /^\r?$/ }
        print $c "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " . length($page) . "\r\n\r\n$page";
        close $c;
        exit 0;
    }' "$root/page/index.html" &

# The browser's window, once its page has loaded (the title is the page's).
wait_browser() {  # wait_browser TITLE-REGEX: prints the window
    local w
    for _ in $(seq 300); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
end_browser() {  # end_browser PID FOLDER: ends the browser and waits until no program of FOLDER runs
    local p left
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    for _ in $(seq 100); do
        left=
        for p in /proc/[0-9]*; do [[ "$(readlink "$p/exe" 2>/dev/null)" == "$2"/* ]] && left=1; done
        [ -z "$left" ] && return 0
        sleep 0.1
    done
    fail "the browser in $2 did not end"
}
# A page whose title is there may not take clicks yet (Firefox's first click
# on a fresh page was now and then lost): both browsers show the address of
# the link under the pointer at the window's bottom left once the page
# follows the pointer, dark text where the page is white.
wait_hover() {  # wait_hover WINDOW
    for _ in $(seq 150); do
        # (grep reads it all: with -q, import could end on a closed pipe.)
        import -window "$1" -crop "120x12+4+$((HEIGHT - 18))" -depth 8 txt:- 2>/dev/null |
            grep -E '#[0-7][0-9A-F]{5}' >/dev/null && return 0
        sleep 0.2
    done
    return 1
}
# Both browsers darken the page under their question: a point of the page
# away from the box is white without one.
question_shown() {  # question_shown WINDOW
    ! import -window "$1" -crop 1x1+125+520 -depth 8 txt:- 2>/dev/null | grep -q '#FFFFFF'
}
wait_question() {  # wait_question WINDOW [gone]
    for _ in $(seq 150); do
        if [ "${2:-}" = gone ]; then question_shown "$1" || return 0
        else question_shown "$1" && return 0; fi
        sleep 0.2
    done
    return 1
}

# click_links BROWSER WINDOW DELAY TABS: clicks each link, answers the question
# with TABS presses of Tab (from where the box puts the focus to its Open
# button) and Return, after DELAY seconds in which the box ignores input; then
# checks what the game got.
click_links() {
    local browser=$1 window=$2 delay=$3 tabs=$4 i link game address handed what left
    eval "$(xdotool getwindowgeometry --shell "$window")"
    for ((i = 0; i < ${#links[@]}; i += 3)); do
        link=${links[i]} game=${links[i+1]}
        handed=$(handed_on "$browser" "$link")
        address=$(handed_on "$browser" "${links[i+2]}")
        what="$browser, $link"
        step "$what"
        [ "$handed" = "$link" ] || echo "   $browser hands it on as $handed: it percent-encodes each % that starts no %XX code"
        rm -f "$root/xdg-open.calls"
        forget_game_starts
        xdotool mousemove --window "$window" $((WIDTH * (2 * i / 3 + 1) / (2 * ${#links[@]} / 3))) $((HEIGHT * 3 / 5))
        wait_hover "$window" || fail "$what: the browser showed no address for the link under the pointer"
        xdotool click 1
        wait_question "$window" || fail "$what: the browser asked no question (is the link's desktop entry there?)"
        sleep "$delay"
        [ $i -eq 0 ] && [ -n "$shots" ] && import -window "$window" -strip "$shots/browsers-$mode-$browser-question.png"
        for _ in $(seq "$tabs"); do xdotool key Tab; done
        xdotool key Return
        wait_question "$window" gone || fail "$what: the question stayed after it was answered"
        # The portal asks which program, where two entries hold the scheme
        # (Wine's own beside Velqor's); Velqor's, the default, is chosen.
        for _ in $(seq 25); do
            game_started && break
            if chooser=$(xdotool search --onlyvisible --name '^Open With' 2>/dev/null | head -n1) && [ -n "$chooser" ]; then
                [ -n "$shots" ] && import -window "$chooser" -strip "$shots/browsers-$mode-portal-chooser.png"
                echo "   the desktop portal asks which program opens it, Velqor's chosen: Open"
                sleep 0.5
                # Its "Open" button, at the top right (keys would go to the
                # page, which has the focus without a window manager).
                eval "$(xdotool getwindowgeometry --shell "$chooser" | sed 's/^/CHOOSER_/')"
                xdotool mousemove --window "$chooser" $((CHOOSER_WIDTH - 45)) 25 click 1
                break
            fi
            sleep 0.2
        done
        for _ in $(seq "$(( ${VELQOR_WINE_WAIT_SCALE:-1} * 150 ))"); do game_started && break; sleep 0.2; done
        game_started || fail "$what: no game was started"
        # Then everything the click started must end.
        left=
        for _ in $(seq 150); do left=$(road_left); [ -z "$left" ] && break; sleep 0.2; done
        [ -z "$left" ] || fail "$what: still running: $(tr '\n' ' ' <<<"$left")"
        check_game "$what" "$game" "$address"
        if [ "$browser" = chromium ]; then
            if [ -s "$root/xdg-open.calls" ]; then
                echo "   Chromium handed it to xdg-open"
                [ "${session_desktop:-}" = GNOME ] || say_handed_on "${session_desktop:-GNOME}" "$handed"
            else
                echo "   Chromium handed it to the desktop portal's OpenURI"
            fi
        fi
    done
}

# What kde-open5 hands on is seen through a probe entry (tests/lib/desktop.sh);
# whether Chromium called xdg-open, through a wrapper that notes each call.
plant_recorders "$XDG_DATA_HOME/applications" "$root/recorders"
mkdir -p "$root/bin"
printf '#!/bin/sh
printf "%%s\n" "$1" >> %s/xdg-open.calls
exec /usr/bin/xdg-open "$@"
' "$root" > "$root/bin/xdg-open"
chmod +x "$root/bin/xdg-open"

# Chromium hands a link to the desktop portal's OpenURI where a session bus
# offers the portal (as on GNOME here), else to xdg-open (as on KDE here: a
# bus without services), which hands it to kde-open5.
for session_desktop in GNOME KDE; do
    step "Chromium, a fresh profile, as under $session_desktop"
    if [ $session_desktop = GNOME ]; then start_session_bus "$root/bus-chromium-$session_desktop"
    else start_session_bus "$root/bus-chromium-$session_desktop" --no-services; fi
    PATH="$root/bin:$PATH" env $(session_of $session_desktop) chromium --no-sandbox --user-data-dir="$root/chromium-$session_desktop" --no-first-run \
        --password-store=basic --disable-background-networking --disable-component-update --disable-sync \
        --disable-gpu --window-position=0,0 --window-size=1000,700 http://127.0.0.1:8080/ >"$root/chromium.log" 2>&1 &
    browser_pid=$!
    window=$(wait_browser '^Velqor links - Chromium$') || fail "chromium did not show the page: $(tail -n 5 "$root/chromium.log")"
    # "Open ...?" puts the focus on Cancel, then Open; it ignores input for its
    # first half second.
    click_links chromium "$window" 1 1
    # Closing its window does not end Chromium: end it, and everything it
    # started, before the next browser.
    end_browser "$browser_pid" /usr/lib/chromium
    end_session_bus
done
session_desktop=

step "Firefox, a fresh profile, no desktop named"
start_session_bus "$root/bus-firefox"
mkdir -p "$root/firefox"
cat > "$root/firefox/user.js" <<'PREFS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.normandy.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
PREFS
firefox-esr --no-remote --new-instance --profile "$root/firefox" -width 1000 -height 700 \
    http://127.0.0.1:8080/ >"$root/firefox.log" 2>&1 &
browser_pid=$!
window=$(wait_browser '^Velqor links .* Mozilla Firefox$') || fail "firefox-esr did not show the page: $(tail -n 5 "$root/firefox.log")"
# Its box focuses "Choose a different application", then the check box,
# Cancel, "Open Link"; that button stays disabled for a second.
click_links firefox "$window" 1.5 3
end_browser "$browser_pid" /usr/lib/firefox-esr
end_session_bus

test_done "five links clicked in Chromium (as under GNOME and KDE) and in Firefox reached the game ($mode)"
