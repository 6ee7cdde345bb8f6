# Sourced by tools/run-tests.sh and tools/main-job.sh for the real-window checks: starts Xvfb on a
# display of its own with the openbox window manager, never touching the developer's display.
# It searches upward from a high display number (TESSIVAR_WINDOW_DISPLAY_FROM, 100 by default)
# for one that no server holds, so it never takes :0 or the low numbers a desktop or another
# program's Xvfb goes for, and a second run beside it takes the next free one.
#
#   start_window_display       sets window_display (":N"), window_xvfb_pid and window_openbox_pid
#   stop_window_display        stops both and removes their scratch folder
#
# Runs that ask for no window get DISPLAY=$no_display instead: a name without a display number,
# which no X server can answer (a DISPLAY that is unset or empty makes the framework open ":0.0").
# The C++ side names the same value in tools/x11grab/NoDisplay.h.
#
# Needs xvfb, openbox and xdotool (tools/packages.txt).

no_display="no-display"

start_window_display() {
    local tool
    for tool in Xvfb openbox xdotool; do
        command -v "$tool" > /dev/null || { echo "window display: $tool is missing (bash tools/setup.sh installs it)" >&2; return 1; }
    done
    window_tmp="$(mktemp -d "${TMPDIR:-/tmp}/tessivar-xvfb.XXXXXX")"
    window_xvfb_pid=""
    window_openbox_pid=""
    local from="${TESSIVAR_WINDOW_DISPLAY_FROM:-100}" n
    for n in $(seq "$from" $((from + 200))); do
        # A lock file or a socket: a server holds the display, or is starting on it.
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
        # Xvfb writes the display's number to descriptor 9 once it takes connections; it ends at
        # once when another server took the display in the meantime.
        : > "$window_tmp/display"
        Xvfb ":$n" -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9> "$window_tmp/display" \
            > "$window_tmp/xvfb.log" 2>&1 &
        window_xvfb_pid=$!
        for _ in $(seq 300); do
            [ -s "$window_tmp/display" ] && break
            kill -0 "$window_xvfb_pid" 2> /dev/null || break
            sleep 0.1
        done
        [ -s "$window_tmp/display" ] && break
        kill "$window_xvfb_pid" 2> /dev/null || true
        wait "$window_xvfb_pid" 2> /dev/null || true
        window_xvfb_pid=""
    done
    if [ -z "$window_xvfb_pid" ]; then
        echo "window display: Xvfb did not start on any of :$from to :$((from + 200))" >&2
        cat "$window_tmp/xvfb.log" >&2
        return 1
    fi
    window_display=":$(head -n 1 "$window_tmp/display")"
    DISPLAY="$window_display" openbox --sm-disable > "$window_tmp/openbox.log" 2>&1 &
    window_openbox_pid=$!
    # Openbox names the desktops once it manages the screen. Windows made before that stay
    # unmanaged, and the window it finds focused when it starts stays the active one: a test
    # started too early clicks into whichever window that is.
    for _ in $(seq 300); do
        DISPLAY="$window_display" xdotool get_num_desktops > /dev/null 2>&1 && return 0
        kill -0 "$window_openbox_pid" 2> /dev/null || break
        sleep 0.1
    done
    echo "window display: openbox did not take over $window_display" >&2
    cat "$window_tmp/openbox.log" >&2
    return 1
}

stop_window_display() {
    if [ -n "${window_openbox_pid:-}" ]; then
        kill "$window_openbox_pid" 2> /dev/null || true
        wait "$window_openbox_pid" 2> /dev/null || true
    fi
    if [ -n "${window_xvfb_pid:-}" ]; then
        kill "$window_xvfb_pid" 2> /dev/null || true
        wait "$window_xvfb_pid" 2> /dev/null || true
    fi
    [ -n "${window_tmp:-}" ] && rm -rf "$window_tmp"
    window_openbox_pid=""
    window_xvfb_pid=""
    window_tmp=""
}
