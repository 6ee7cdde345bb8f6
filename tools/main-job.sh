#!/usr/bin/env bash
# The main job: the whole client on one machine, as a user would run it. It starts the stand-in
# web service and audio server on 127.0.0.1, loads the built VST3 bundle into the headless host,
# which signs in and connects as a DAW restoring a running instance does, plays a music-like
# test file through the plug-in in real time with the transport playing, and writes what came
# back to out/processed.wav. It then checks that the echo was processed and is delayed by the
# latency the plug-in reported, and prints a summary.
#
# Everything runs in a temporary HOME and plug-in folders and listens on 127.0.0.1 only; all it
# starts stops when it ends. Any failure ends it with a non-zero exit code.
#
#   bash tools/main-job.sh            (BUILD_DIR, BUILD_TYPE, MAIN_JOB_SECONDS to change defaults)
#   MAIN_JOB_WINDOW=1 bash tools/main-job.sh
#                                     the window variant: the same job under Xvfb with the
#                                     plug-in's editor open in a window (tools/window-display.sh);
#                                     leaves a screenshot of it in out/window.png
#   MAIN_JOB_SERVER_ARGS=--hold-until-start bash tools/main-job.sh
#                                     a stand-in that holds its output until the playout starts
#   MAIN_JOB_FORMAT=11 bash tools/main-job.sh
#                                     the transmit format (the plug-in's "format" setting, 1-11):
#                                     2 FLAC 24-bit 48 kHz (the default), 11 Opus 128 kbit/s
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

# Nothing this job starts opens a display (the window variant gives the host one of its own
# below): DISPLAY names no server at all, since an unset or empty one makes the framework open
# ":0.0", whatever server holds it.
# shellcheck source=tools/window-display.sh
source "$here/tools/window-display.sh"
export DISPLAY="$no_display"
unset WAYLAND_DISPLAY

build_type="${BUILD_TYPE:-Debug}"
build_dir="$(cd "${BUILD_DIR:-build}" && pwd)"
seconds="${MAIN_JOB_SECONDS:-8}"
format="${MAIN_JOB_FORMAT:-2}"   # the plug-in's "format" setting: 2 FLAC 24-bit 48 kHz, 11 Opus 128 kbit/s
# How far (samples) the measured delay may lie from the reported latency: FLAC at the host's rate
# returns it exactly.
default_tolerance=2; [ "$format" = 2 ] && default_tolerance=0
tolerance="${MAIN_JOB_DELAY_TOLERANCE:-$default_tolerance}"
host_bin="$build_dir/tools/headless-host/headless-host"
server_bin="$build_dir/tools/audioserver/tessivar-audioserver"
wavcheck_bin="$build_dir/tools/wavcheck/wavcheck"
bundle="$build_dir/Tessivar_artefacts/$build_type/VST3/Tessivar.vst3"
webservice="$here/tools/webservice/webservice.py"
ca_dir="$build_dir/test-ca"
out_dir="$here/out"
email="listener@example.org"
password="e2e-secret-1"

die() { echo "main job FAILED: $*" >&2; exit 1; }

for f in "$host_bin" "$server_bin" "$wavcheck_bin"; do
    [ -x "$f" ] || die "missing $f (build first: bash tools/setup.sh)"
done
[ -d "$bundle" ] || die "missing $bundle"

work="$(mktemp -d "${TMPDIR:-/tmp}/tessivar-main-job.XXXXXX")"
pids=()
cleanup() {
    local rc=$?
    if declare -F stop_window_display > /dev/null; then stop_window_display; fi
    exec 7>&- 2>/dev/null || true   # the web service ends when its input closes
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ "$rc" -ne 0 ] && [ -f "$work/plugin-log.txt" ]; then
        echo "--- the plug-in's log (last 40 lines) ---" >&2
        grep -v 'getStateInformation' "$work/plugin-log.txt" | tail -n 60 >&2 || true
    fi
    if [ "${MAIN_JOB_KEEP:-0}" = 1 ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
    release_test_ca
    exit "$rc"
}
# The system's trusted authorities are left as found: this job holds the test authority while it
# runs, and what it added goes again with the last holder (another run of this build may hold it).
release_test_ca() {
    [ -d "$ca_dir" ] || return 0
    if [ "$(id -u)" -eq 0 ]; then
        python3 "$webservice" release-ca --dir "$ca_dir" --holder $$ || true
    elif command -v sudo >/dev/null; then
        sudo -n python3 "$webservice" release-ca --dir "$ca_dir" --holder $$ || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits (at most $3 tenths of a second) until file $1 has a line matching $2; prints it.
wait_for_line() {
    for _ in $(seq "$3"); do
        if line="$(grep -m1 -E "$2" "$1" 2>/dev/null)"; then echo "$line"; return 0; fi
        sleep 0.1
    done
    return 1
}

echo "== main job: $seconds s of music through the plug-in and the stand-in audio server"

# 1. The test certificate authority the stand-in web service's certificate is signed with; the
#    client keeps certificate checks on, so the system has to trust it (adding it needs root)
#    while the job runs; the job's end takes it out of the system's store again.
set +e
python3 "$webservice" ensure-ca --dir "$ca_dir" --holder $$
ca_rc=$?
if [ "$ca_rc" -eq 3 ] && [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then
    sudo -n python3 "$webservice" ensure-ca --dir "$ca_dir" --holder $$
    ca_rc=$?
fi
set -e
[ "$ca_rc" -eq 0 ] || die "the test certificate authority is not trusted (exit $ca_rc); run once as root"

# 2. The stand-in audio server: the live session, units in the rack change the echo, and its
#    output goes back as soon as it has processed the audio (MAIN_JOB_SERVER_ARGS=--hold-until-start
#    keeps it back until the client's playout starts instead).
#    The plug-in takes list entries only on the audio servers' ports (47300-47399), so the
#    stand-in takes the first free one of those; any free port when none is.
server_port_wanted="$(python3 - <<'PY'
import socket
for port in range(47300, 47400):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        print(port)
        break
    except OSError:
        pass
    finally:
        s.close()
else:
    print(0)
PY
)"
"$server_bin" --port "$server_port_wanted" --session --process ${MAIN_JOB_SERVER_ARGS:-} --max-seconds 120 --record "$work/server.jsonl" \
    >"$work/server.out" 2>"$work/server.err" </dev/null &
pids+=($!)
listening="$(wait_for_line "$work/server.out" '^listening on 127\.0\.0\.1:[0-9]+' 100)" \
    || die "the audio server did not start: $(cat "$work/server.err")"
server_port="${listening##*:}"

# 3. The stand-in web service with the test account and this server in its list.
cat >"$work/web.json" <<JSON
{"accounts": {"$email": "$password"},
 "server_replies": [{"lines": ["Local stand-in,127.0.0.1,$server_port,euphonix"]}]}
JSON
mkfifo "$work/web.in"
exec 7<>"$work/web.in"   # held open: the service stops when its input closes
python3 "$webservice" serve --port 0 --cert "$ca_dir/server.crt" --key "$ca_dir/server.key" \
    --config "$work/web.json" --log "$work/web.log" <&7 >"$work/web.out" 2>"$work/web.err" &
pids+=($!)
ready="$(wait_for_line "$work/web.out" '^READY [0-9]+' 150)" || die "the web service did not start: $(cat "$work/web.err")"
web_port="${ready#READY }"

# 4. A user of our own: HOME and both plug-in folders in the temporary folder, and a private
#    session bus with an unlocked keyring on it for the password. The password goes in the old
#    Base64 field of user.xml, which the plug-in's first instance moves into the keyring.
export HOME="$work/home" TESSIVAR_USER_ROOT="$work/user" TESSIVAR_MACHINE_ROOT="$work/machine"
export XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_DATA_HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
command -v dbus-daemon >/dev/null && command -v gnome-keyring-daemon >/dev/null \
    || die "dbus-daemon and gnome-keyring-daemon are needed (packages dbus, gnome-keyring)"
# The bus starts no service of its own (no service folders): a question to the Secret Service
# asked before our keyring has taken its name would otherwise start a second keyring, and ours
# would then fail with "another secret service is running". The keyring is only asked once it
# owns the name.
cat >"$work/bus.conf" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.out" 2>"$work/bus.err" </dev/null &
pids+=($!)
bus="$(wait_for_line "$work/bus.out" '^unix:' 100)" || die "dbus-daemon did not start: $(cat "$work/bus.err")"
export DBUS_SESSION_BUS_ADDRESS="$bus"
printf 'main-job-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$work/keyring.out" 2>"$work/keyring.err" &
pids+=($!)
keyring_ready=no
for _ in $(seq 150); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
           org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' \
       && dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
           org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null | grep -q 'object path "/org'; then
        keyring_ready=yes; break
    fi
    sleep 0.1
done
[ "$keyring_ready" = yes ] || die "the private keyring did not offer its default collection: $(cat "$work/keyring.err")"
folder="Application Support/Morlade/Tessivar"
# The buffer a new user gets unless MAIN_JOB_DELAY_SIZE names another (1 is the shortest, 150 ms).
delay_setting=""
[ -n "${MAIN_JOB_DELAY_SIZE:-}" ] && delay_setting="delaySize=\"$MAIN_JOB_DELAY_SIZE\""
mkdir -p "$HOME" "$TESSIVAR_USER_ROOT/$folder" "$TESSIVAR_MACHINE_ROOT/$folder"
# The stand-in installed artwork the build generated (tools/artwork), so the window has its images.
if [ -d "$build_dir/artwork/machine/$folder/Images" ]; then
    cp -R "$build_dir/artwork/machine/$folder/Images" "$TESSIVAR_MACHINE_ROOT/$folder/"
fi
cat >"$TESSIVAR_MACHINE_ROOT/$folder/service.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<service host="127.0.0.1:$web_port" serverListCredential=""/>
XML
cat >"$TESSIVAR_USER_ROOT/$folder/user.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<user>
  <settings email="$email" password="$(printf '%s' "$password" | base64)" $delay_setting server="0" format="$format"
            setServerAddr="yes" serverAddr="127.0.0.1" serverPort="$server_port" logToFile="yes" logFileName="$work/plugin-log.txt"
            enableIdleTimeout="no" demoMode="no"/>
  <serverListings>
    <ServerInfo name="Local stand-in" ipAddr="127.0.0.1" port="$server_port" converter="euphonix"/>
  </serverListings>
</user>
XML

# 5. The test file.
"$wavcheck_bin" music "$work/music.wav" --seconds "$seconds" --rate 48000 >/dev/null

# 6. The run: the host connects the plug-in (a fresh saved state saying "connected", with a
#    stereo compressor in the rack) and plays the file in real time.
mkdir -p "$out_dir"
window_args=()
host_env=()
if [ "${MAIN_JOB_WINDOW:-0}" = 1 ]; then
    start_window_display || die "no window display"
    rm -f "$out_dir/window.png"
    window_args=(--window --screenshot "$out_dir/window.png")
    host_env=(DISPLAY="$window_display")
fi
env "${host_env[@]}" timeout --kill-after=5 $((seconds + 25)) "$host_bin" --plugin "$bundle" --input "$work/music.wav" \
    --output "$out_dir/processed.wav" --bits 24 --realtime --connect-server 0 --rack 11:11 \
    --connect-timeout 10000 "${window_args[@]}" >"$work/host.out" 2>&1 || { cat "$work/host.out" >&2; die "the headless host failed"; }
grep -q '^done' "$work/host.out" || { cat "$work/host.out" >&2; die "the headless host did not finish"; }
# Any framework assertion, in the host's framework or the plug-in's, fails the job: the host's
# asserts when the plug-in calls it from a thread other than its UI thread (a latency change sent
# from a thread of the plug-in's own), the plug-in's on a check of its own threads, and either on
# the plug-in's unload.
if grep -q 'JUCE Assertion failure' "$work/host.out"; then
    grep 'JUCE Assertion failure' "$work/host.out" >&2
    die "the framework asserted in the host's run (lines above)"
fi
# the log is written every half second and at the end; the host has ended, so it is complete
log="$work/plugin-log.txt"
[ -s "$log" ] || die "the plug-in wrote no log"

field() { sed -n "s/.*[[:space:]]$1=\([^[:space:]]*\).*/\1/p" <<<"$2" | head -n1; }
played="$(grep -m1 '^played' "$work/host.out")"
latency="$(field latency "$played")"
connected="$(grep -m1 '^connected' "$work/host.out")"

# 7. The check: processed, and delayed by the reported latency. A failure says what the run met:
#    a return stream that came late (underflows, pauses) or a host that was late itself is told
#    apart from audio that is wrong.
# The log's lines end with CR LF: patterns match them without the CR.
count() { tr -d '\r' <"$log" | grep -c -- "$1" || true; }
log_lines() { tr -d '\r' <"$log" | grep -E -- "$1" | head -n 5 | sed 's/^/    /' || true; }
if ! check="$("$wavcheck_bin" delay "$work/music.wav" "$out_dir/processed.wav" --latency "$latency" --range 4096 \
    --tolerance "$tolerance" --skip-seconds 1 2>"$work/wavcheck.err")"; then
    echo "$check" >&2
    cat "$work/wavcheck.err" >&2
    underflows="$(count 'client underflow$')"
    pauses="$(count ' resuming$')"
    gap="$(field block_gap_ms_max "$played") ms, $(field block_gap_max_at "$played") s into the file"
    {
        echo "what the run met:"
        echo "  underflows (the return stream came late): $underflows"
        log_lines 'client underflow'
        echo "  pauses (the host taken for stopped): $pauses"
        log_lines ' resuming$'
        echo "  the host's longest gap between blocks: $gap"
    } >&2
    reason="$(sed -n 's/^wavcheck: //p' "$work/wavcheck.err" | head -n1)"
    [ -n "$reason" ] || reason="the check could not run"
    if [ "$underflows" -gt 0 ] || [ "$pauses" -gt 0 ]; then
        die "the returned audio came late ($underflows underflows, $pauses pauses; the host's longest block gap $gap): $reason"
    fi
    die "$reason (no underflow, no pause; the host's longest block gap $gap)"
fi

# 8. The summary.
signed_in="no"; grep -q ' connecting, addr: ' "$log" && signed_in="yes"
conn_rsp="$(grep -m1 ' conn rsp, granted: 1' "$log" || true)"
units="${conn_rsp##*num equip: }"
codec="$(grep -m1 ' received set codec' "$log" | sed 's/.*received set codec, //' || true)"
sent_codec="$(grep ' sending set codec, ' "$log" | tail -n1 | sed 's/.*sending set codec, //' || true)"
rate="$(grep ' reset, samplesToBuffer: ' "$log" | tail -n1 | sed 's/.*sampleRate: //' | tr -d '\r')"
audio_in="$(grep -c '"dir":"in","type":"AUDIO"' "$work/server.jsonl" || true)"
codec_name="FLAC"; case "$codec" in "type: 1,"*) codec_name="Opus" ;; esac
echoed="$(grep '"dir":"in","type":"AUDIO"' "$work/server.jsonl" | sed -n 's/.*"echoed":\([0-9]*\).*/\1/p' | awk '{ n += $1 } END { print n + 0 }')"

[ "$signed_in" = yes ] || die "the plug-in did not sign in"
[ -n "$conn_rsp" ] || die "the server did not grant the connection"
[ -n "$codec" ] || die "the server did not confirm the codec"
[ "$(count 'client underflow$')" -eq 0 ] || echo "note: the playout buffer ran dry (see underflows)"

ms="$(awk -v s="$latency" -v r="${rate:-48000}" 'BEGIN { printf "%.1f", 1000 * s / r }')"
echo
echo "== summary"
echo "signed in:        $signed_in ($email at 127.0.0.1:$web_port)"
echo "connected:        audio server 127.0.0.1:$server_port after $(field ms "$connected") ms"
echo "units offered:    $units"
echo "codec confirmed:  $codec_name, $codec (asked: $sent_codec)"
echo "latency:          $latency samples = $ms ms at ${rate:-48000} Hz"
echo "buffer fills:     $(count ' reset, samplesToBuffer: ') (resets that emptied and refilled the playout buffer)"
echo "underflows:       $(count 'client underflow$')"
echo "pauses:           $(count ' resuming$') (the host taken for stopped while it played: the server told to stop, the output muted)"
echo "silent stretches: $(field silent_stretches "$check") in the output while the input played, $(field silent_ms "$check") ms in all"
echo "audio packets:    $audio_in sent to the server, $echoed echoed back"
echo "cpu use:          $(field cpu_percent "$played")% of one core (the host process while it played)"
echo "audio block:      $(field block_us_median "$played") µs median, $(field block_us_p99 "$played") µs p99, $(field block_us_min "$played")-$(field block_us_max "$played") µs min-max (processBlock, $(field blocks "$played") blocks)"
echo "audio block cpu:  $(field block_cpu_us_median "$played") µs median, $(field block_cpu_us_p99 "$played") µs p99 (the audio thread's own CPU time in processBlock)"
echo "plain copy:       $(field copy_us_median "$played") µs median, $(field copy_us_p99 "$played") µs p99 (the same block copied just before it, the floor of this loop)"
measured="$(field samples "$check")"
echo "delay measured:   $measured samples by cross-correlation ($((measured - latency)) against the latency)"
echo "check:            $check"
[ "$measured" = "$latency" ] || echo "WARNING: the returned audio is not delayed by exactly the reported latency"
echo "output:           $out_dir/processed.wav"
if [ "${MAIN_JOB_WINDOW:-0}" = 1 ]; then
    [ -s "$out_dir/window.png" ] || die "the window variant left no screenshot"
    echo "window:           $(field width "$(grep -m1 '^window' "$work/host.out")") x $(field height "$(grep -m1 '^window' "$work/host.out")"), screenshot $out_dir/window.png"
fi
echo "== main job OK"
