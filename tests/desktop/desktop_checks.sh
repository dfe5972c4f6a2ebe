# What both roads from the Linux desktop check after the patch: the two desktop
# entries and the mimeapps.list that a test started with other entries.
# Sourced; expects fail().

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

# Both entries valid, hidden, for their scheme, running EXEC, and the defaults.
check_entries() {  # check_entries APPLICATIONS_FOLDER EXEC
    local scheme entry
    for scheme in ut2k3 unreal; do
        entry=$1/velqor-$scheme.desktop
        [ -f "$entry" ] || fail "no $entry"
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
        grep -qx "MimeType=x-scheme-handler/$scheme;" "$entry" || fail "$entry: no MimeType for $scheme"
        grep -qx "NoDisplay=true" "$entry" || fail "$entry: not NoDisplay"
        grep -qx "Exec=$2" "$entry" || fail "$entry: Exec is $(grep ^Exec= "$entry")"
        echo "   $(grep ^Exec= "$entry")"
        [ "$(xdg-mime query default "x-scheme-handler/$scheme")" = "velqor-$scheme.desktop" ] ||
            fail "xdg-mime does not name velqor-$scheme.desktop as the default for $scheme"
    done
}

check_mimeapps() {  # check_mimeapps FILE
    diff <(printf '%s' "$mimeapps_after") "$1" || fail "mimeapps.list is not as expected"
}
