# What both roads from the Linux desktop check after the patch: the two desktop
# entries and the mimeapps.list that a test started with other entries, the
# verdict on a hostile link's start, and Wine's own entries planted beside
# Velqor's. Sourced after test-lib.sh.
# The mimeapps.list the tests start with, and what the patch must make of it.
mimeapps_before='# kept by hand
[Default Applications]
text/html=firefox-esr.desktop;
x-scheme-handler/unreal=old-unreal.desktop;

[Added Associations]
text/plain=org.gnome.gedit.desktop;
'
mimeapps_after='# kept by hand
[Default Applications]
x-scheme-handler/ut2k3=velqor-ut2k3.desktop;
text/html=firefox-esr.desktop;
x-scheme-handler/unreal=velqor-unreal.desktop;old-unreal.desktop;

[Added Associations]
text/plain=org.gnome.gedit.desktop;
'

# Both entries valid, hidden, for their scheme, running EXEC (with @scheme@
# standing for the scheme), and the defaults.
check_entries() {  # check_entries APPLICATIONS_FOLDER EXEC
    local scheme entry
    for scheme in ut2k3 unreal; do
        entry=$1/velqor-$scheme.desktop
        [ -f "$entry" ] || fail "no $entry"
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
        grep -qx "MimeType=x-scheme-handler/$scheme;" "$entry" || fail "$entry: no MimeType for $scheme"
        grep -qx "NoDisplay=true" "$entry" || fail "$entry: not NoDisplay"
        grep -qxF "Exec=${2//@scheme@/$scheme}" "$entry" || fail "$entry: Exec is $(grep ^Exec= "$entry")"
        echo "   $(grep ^Exec= "$entry")"
        [ "$(xdg-mime query default "x-scheme-handler/$scheme")" = "velqor-$scheme.desktop" ] ||
            fail "xdg-mime does not name velqor-$scheme.desktop as the default for $scheme"
    done
}

check_mimeapps() {  # check_mimeapps FILE
    diff <(printf '%s' "$mimeapps_after") "$1" || fail "mimeapps.list is not as expected"
}

# What xdg-open's generic mode (no desktop detected) makes of a link whose
# scheme holds a digit, by the xdg-utils that runs: 1.1.3 (Debian 12) takes it
# for a file name and opens nothing, 1.2.1 (Debian 13) opens it as any link.
# Sets generic_digit to "file name" or "link"; COMMAND... runs xdg-open where
# the test's programs are (nothing, or tools/x86-run).
generic_digit_reading() {  # generic_digit_reading [COMMAND...]
    local version
    version=$("$@" xdg-open --version 2>&1 </dev/null) || true
    case $version in
        "xdg-open 1.1.3") generic_digit="file name" ;;
        "xdg-open 1.2.1") generic_digit=link ;;
        *) fail "no expectation for the generic mode of this xdg-open: '$version'" ;;
    esac
    echo "   $version: a scheme with a digit is a $generic_digit in the generic mode"
}

# What the table of hostile links expects of a link that must start nothing.
none=$not_started

# desktop_expected NAME EXPECTED: what the game gets on the desktop road (the
# fourth field of the table's row NAME, when it has one; read_links).
desktop_expected() { printf "%s" "${desktop_address[$1]-$2}"; }

# The verdict on a start of the game by a hostile link: right when it started
# once, minimized (RIGHT is 1), with the address the table expects, or with
# another single argument that can hold no switch (a desktop's own form of the
# link), and never with the value of the canary variable VELQOR_CANARY that
# the table's links name. Flags a wrong start in the open check.
judge_start() {  # judge_start EXPECTED GOT RIGHT HOW
    local expected=$1 got=$2 right=$3 how=$4
    if [ -n "${VELQOR_CANARY:-}" ] && [[ "$got" == *"$VELQOR_CANARY"* ]]; then
        flag "the canary variable was expanded into '${got:0:200}'"
        return 0
    fi
    if [ "$expected" = "$none" ] || [ "$right" != 1 ] ||
        { [ "$got" != "$expected" ] && [[ "$got" =~ [[:space:][:cntrl:]\"] || "$got" == -* ]]; }; then
        flag "$how with '${got:0:200}'"
        return 0
    fi
    if [ "$got" = "$expected" ]; then
        echo "   started with the address"
    else
        echo "   started with '${got:0:60}' (the desktop's form of the link)"
    fi
}

# Wine built from its own sources (Debian's does not) writes, at the next
# wineboot, an entry for each HKEY_CLASSES_ROOT scheme with a "URL Protocol"
# value, running Wine's `start` (which expands %NAME% in the link), and
# refreshes the desktop database; it leaves mimeapps.list alone. Planted here
# as it writes them, beside Velqor's, with a `wine` in FOLDER, to go first on
# PATH, that only notes in FOLDER/ran that Wine's entry ran.
plant_wine_protocol_entries() {  # plant_wine_protocol_entries APPLICATIONS PREFIX FOLDER
    local scheme
    mkdir -p "$3"
    cat > "$3/wine" <<WINE
#!/bin/sh
printf '%s\n' "\$*" >> "$3/ran"
WINE
    chmod +x "$3/wine"
    for scheme in ut2k3 unreal; do
        cat > "$1/wine-protocol-$scheme.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=$scheme
MimeType=x-scheme-handler/$scheme;
Exec=env WINEPREFIX="$2" wine start %u
NoDisplay=true
StartupNotify=true
ENTRY
    done
    update-desktop-database "$1"
}

# -- The desktops' own roads: GNOME (gio open), KDE Plasma 5 (kde-open5),
# Xfce (exo-open), each as xdg-open reaches it under that desktop's session.

# The session variables each desktop sets, as assignments for env.
session_of() {  # session_of DESKTOP
    case $1 in
        GNOME) echo XDG_CURRENT_DESKTOP=GNOME ;;
        KDE) echo XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true ;;
        XFCE) echo XDG_CURRENT_DESKTOP=XFCE ;;
    esac
}
opener_of() {  # opener_of DESKTOP: what xdg-open hands links to there
    case $1 in GNOME) echo "gio open" ;; KDE) echo kde-open5 ;; XFCE) echo exo-open ;; esac
}

# The links of every road, what they start and what the game gets: on GNOME
# (and through the portal) exactly as clicked; on KDE, kde-open5 writes each %
# that starts no %XX as %25, as Chromium does; on Xfce the links are handed
# on as a browser hands them (exo-open never ends on a bare %, which no
# browser hands on). Velqor writes back what kde-open5 decodes (%20, %C3%BC).
# Each: link, game (UT2003 or UT), then the game's address on GNOME, KDE, Xfce
# (for UT the link itself).
road_links=(
  'ut2k3://127.0.0.1:7777/'                      UT2003
      '127.0.0.1:7777' '127.0.0.1:7777' '127.0.0.1:7777'
  'ut2k3://127.0.0.1:7777/?Name=Player%20One'    UT2003
      '127.0.0.1:7777?Name=Player%20One' '127.0.0.1:7777?Name=Player%20One' '127.0.0.1:7777?Name=Player%20One'
  'ut2k3://127.0.0.1:7777/?Name=J%C3%BCrgen'     UT2003
      '127.0.0.1:7777?Name=J%C3%BCrgen' '127.0.0.1:7777?Name=J%C3%BCrgen' '127.0.0.1:7777?Name=J%C3%BCrgen'
  'ut2k3://127.0.0.1:7777/?Name=%HOME%'          UT2003
      '127.0.0.1:7777?Name=%HOME%' '127.0.0.1:7777?Name=%25HOME%25' '127.0.0.1:7777?Name=%25HOME%25'
  'unreal://127.0.0.1:7778/?Name=Player%20One'   UT
      'unreal://127.0.0.1:7778/?Name=Player%20One' 'unreal://127.0.0.1:7778/?Name=Player%20One' 'unreal://127.0.0.1:7778/?Name=Player%20One'
  'unreal://127.0.0.1:7778/?Name=J%C3%BCrgen'    UT
      'unreal://127.0.0.1:7778/?Name=J%C3%BCrgen' 'unreal://127.0.0.1:7778/?Name=J%C3%BCrgen' 'unreal://127.0.0.1:7778/?Name=J%C3%BCrgen'
)
road_column() {  # road_column DESKTOP: the column of its address in road_links
    case $1 in KDE) echo 3 ;; XFCE) echo 4 ;; *) echo 2 ;; esac
}

# A link as a browser hands it on: each % that starts no %XX as %25.
browser_form() { perl -pe 's/%(?![0-9A-Fa-f]{2})/%25/g' <<<"$1"; }

# Entries that only record what reached them, in FOLDER: a web browser, the
# default for http and https (kde-open5 hands a link whose address is no host
# name to the web browser, as http://...), and a probe for the scheme
# velqor-probe, through which a test sees what a desktop hands an entry.
plant_recorders() {  # plant_recorders APPLICATIONS FOLDER
    local apps=$1 folder=$2 name
    mkdir -p "$folder"
    for name in web probe; do
        cat > "$folder/$name" <<RECORD
#!/bin/sh
printf '%s' "\$1" > "$folder/$name.part" && mv "$folder/$name.part" "$folder/$name.got"
RECORD
        chmod +x "$folder/$name"
    done
    printf '[Desktop Entry]\nType=Application\nName=Web (test)\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n' \
        "$folder/web" > "$apps/velqor-test-web.desktop"
    printf '[Desktop Entry]\nType=Application\nName=Probe (test)\nExec=%s %%u\nMimeType=x-scheme-handler/velqor-probe;\nNoDisplay=true\n' \
        "$folder/probe" > "$apps/velqor-test-probe.desktop"
    xdg-mime default velqor-test-web.desktop x-scheme-handler/http x-scheme-handler/https
    xdg-mime default velqor-test-probe.desktop x-scheme-handler/velqor-probe
    recorders=$folder
}
# What DESKTOP's opener hands an entry for LINK: the link under the probe's
# scheme, opened there (empty when nothing arrived).
handed_on_by() {  # handed_on_by DESKTOP LINK
    local scheme=${2%%:*}
    rm -f "$recorders/probe.got"
    env $(session_of "$1") timeout -k 1 20 xdg-open "velqor-probe${2#"$scheme"}" >/dev/null 2>&1 </dev/null || true
    for _ in $(seq 20); do [ -f "$recorders/probe.got" ] && break; sleep 0.05; done
    [ -f "$recorders/probe.got" ] && { printf '%s' "$scheme"; sed 's/^velqor-probe//' "$recorders/probe.got"; }
}
# Names a desktop's own change to a link, where there is one.
say_handed_on() {  # say_handed_on DESKTOP LINK
    local handed
    [ "$1" = GNOME ] && return 0
    handed=$(handed_on_by "$1" "$2")
    if [ -z "$handed" ]; then echo "   $(opener_of "$1") hands nothing on to the entry"
    elif [ "$handed" != "$2" ]; then echo "   $(opener_of "$1") hands it on as ${handed:0:120}"
    fi
}
# web_got: what the recording web browser got, and forgets it.
web_got() { [ -f "$recorders/web.got" ] && { cat "$recorders/web.got"; rm -f "$recorders/web.got"; }; }
