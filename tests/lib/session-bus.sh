# A D-Bus session bus of a test's own, as a desktop session gives its
# programs, and a caller of the desktop portal that looks sandboxed. Sourced
# after test-lib.sh.
#
# Browsers and openers find the bus in DBUS_SESSION_BUS_ADDRESS; without one,
# a program may start a bus of its own through dbus-launch (dbus-x11), whose
# daemon and the services it starts outlive the test. The bus and everything
# it started end with end_session_bus.

# start_session_bus FOLDER [--no-services]: a bus whose daemon keeps its files
# in FOLDER; exports DBUS_SESSION_BUS_ADDRESS and hands the session's variables
# (DISPLAY, HOME, XDG_*) to the services it starts. With --no-services it
# starts none (no desktop portal), as on a desktop without them. Needs
# dbus-daemon.
start_session_bus() {
    local folder=$1 config=(--session)
    mkdir -p "$folder"
    if [ "${2:-}" = --no-services ]; then
        cat > "$folder/session.conf" <<'CONFIG'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
        config=(--config-file="$folder/session.conf")
    fi
    # A process group of its own: the services the daemon starts are in it.
    setsid dbus-daemon "${config[@]}" --nofork --nopidfile --address="unix:dir=$folder" --print-address=3 \
        3>"$folder/address" >/dev/null 2>&1 </dev/null &
    session_bus_pid=$!
    for _ in $(seq 100); do [ -s "$folder/address" ] && break; sleep 0.05; done
    [ -s "$folder/address" ] || fail "dbus-daemon did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$folder/address")
    export DBUS_SESSION_BUS_ADDRESS
    session_bus_environment
}

# session_bus_environment: the session's variables, as they are now, for the
# services the bus starts from here on (after a change of XDG_CURRENT_DESKTOP).
session_bus_environment() {
    dbus-update-activation-environment --all >/dev/null 2>&1
}

# end_session_bus: ends the bus and every service it started, and waits for
# them.
end_session_bus() {
    [ -n "${session_bus_pid:-}" ] || return 0
    kill -TERM -- -"$session_bus_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 -- -"$session_bus_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- -"$session_bus_pid" 2>/dev/null || true
    wait "$session_bus_pid" 2>/dev/null || true
    session_bus_pid=
    unset DBUS_SESSION_BUS_ADDRESS
}

# portal_open_as_sandboxed ROOT LINK: calls the desktop portal's OpenURI as a
# Flatpak app does, from a process whose root (a mount namespace's tmpfs at
# ROOT, which must not exist yet, with the machine's folders bound in) holds a
# .flatpak-info: the portal takes the caller for a sandboxed app. Never a
# /.flatpak-info on the machine itself, which GLib would take for a sandbox
# for every program. Needs root (unshare); prints gdbus's answer.
portal_open_as_sandboxed() {
    local root=$1 link=$2 text
    # The link as GVariant text: in single quotes, a quote or backslash escaped.
    text=$(LINK=$2 perl -e '$_ = $ENV{LINK}; s/([\\\x27])/\\$1/g; print "\x27$_\x27"')
    mkdir "$root"
    unshare --mount --propagation private sh -c '
        root=$1; shift
        mount -t tmpfs tmpfs "$root"
        for entry in /*; do
            name=${entry#/}
            if [ -L "$entry" ]; then ln -s "$(readlink "$entry")" "$root/$name"
            elif [ -d "$entry" ]; then mkdir "$root/$name" && mount --rbind "$entry" "$root/$name"
            fi
        done
        printf "[Application]\nname=org.velqor.LinkTest\nruntime=runtime/org.freedesktop.Platform/x86_64/23.08\n" > "$root/.flatpak-info"
        exec chroot "$root" "$@"' sh "$root" \
        gdbus call --session --timeout 10 --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
        --method org.freedesktop.portal.OpenURI.OpenURI "" "$text" "{}" 2>&1
    rmdir "$root" 2>/dev/null || true
}

# portal_open LINK: the same call from an unsandboxed program.
portal_open() {
    local text
    text=$(LINK=$1 perl -e '$_ = $ENV{LINK}; s/([\\\x27])/\\$1/g; print "\x27$_\x27"')
    gdbus call --session --timeout 10 --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
        --method org.freedesktop.portal.OpenURI.OpenURI "" "$text" "{}" 2>&1
}
