# Sourced by tools/run-tests.sh and tools/main-job.sh for the real-window checks: starts Xvfb on a
# display of its own (Xvfb picks a free one) with the openbox window manager, never touching the
# developer's display.
#
#   start_window_display       sets window_display (":N"), window_xvfb_pid and window_openbox_pid
#   stop_window_display        stops both and removes their scratch folder
#
# Needs xvfb, openbox and xdotool (tools/packages.txt).

start_window_display() {
    local tool
    for tool in Xvfb openbox xdotool; do
        command -v "$tool" > /dev/null || { echo "window display: $tool is missing (bash tools/setup.sh installs it)" >&2; return 1; }
    done
    window_tmp="$(mktemp -d "${TMPDIR:-/tmp}/tessivar-xvfb.XXXXXX")"
    # Xvfb writes the number of the free display it took to descriptor 9.
    Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset 9> "$window_tmp/display" \
        > "$window_tmp/xvfb.log" 2>&1 &
    window_xvfb_pid=$!
    window_openbox_pid=""
    for _ in $(seq 100); do [ -s "$window_tmp/display" ] && break; sleep 0.1; done
    if [ ! -s "$window_tmp/display" ]; then
        echo "window display: Xvfb did not start" >&2
        cat "$window_tmp/xvfb.log" >&2
        return 1
    fi
    window_display=":$(head -n 1 "$window_tmp/display")"
    DISPLAY="$window_display" openbox --sm-disable > "$window_tmp/openbox.log" 2>&1 &
    window_openbox_pid=$!
    for _ in $(seq 100); do DISPLAY="$window_display" xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
    sleep 1 # openbox takes over the screen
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
