#!/usr/bin/env bash
# Checks the source layout (tools/check-source.py: include circles, folder sizes, modal calls)
# and the format of the C++ lines changed since .clang-format came (tools/check-format.sh), then runs the whole test suite against the build made by tools/setup.sh.
#
# With CI=true (or TESSIVAR_CHECKS set) it then runs the slower checks, each in its own build dir:
#   asan  the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   tsan  the whole suite built with ThreadSanitizer (build-tsan/): every suite, so a new
#         suite that starts a thread is covered without being listed anywhere
#   fuzz  each libFuzzer target in tools/fuzz/ for FUZZ_SECONDS from its seed corpus
#         (build-fuzz/, clang)
#   window  the real-window suites (names ending in WindowTest) of the plain build, one at a
#         time, on an Xvfb display of their own with the openbox window manager; both are
#         started on a free display and stopped at the end. Screenshots: build/window-checks/.
# TESSIVAR_CHECKS picks the checks ("asan tsan fuzz window" in CI, "none" to skip them all).
# The plain run stays headless: DISPLAY names no X server at all (an unset or empty one makes the
# framework open ":0.0"), so neither the tests nor the tools they start reach a display, whatever
# the caller's environment holds, and the window suites skip themselves without
# TESSIVAR_TEST_DISPLAY.
# Arguments go to the plain build's runs only (e.g. -R CodecTest).
#
# Tests that wait for real time scale their bounds by how slow the machine is: before each run
# tools/test-slowness.py measures it (late wake-ups of short sleeps, the load) and the factor goes
# to every test in TESSIVAR_TEST_SLOWNESS (set it yourself to fix it). Each run takes the suites
# labelled "realtime" (a paced audio thread, see tests/CMakeLists.txt) last, one at a time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
cd "$here"

if [ "${CI:-}" = "true" ]; then
    checks="${TESSIVAR_CHECKS:-asan tsan fuzz window}"
else
    checks="${TESSIVAR_CHECKS:-none}"
fi
fuzz_seconds="${FUZZ_SECONDS:-60}"

# shellcheck source=tools/window-display.sh
source "$here/tools/window-display.sh"
export DISPLAY="$no_display"
unset WAYLAND_DISPLAY TESSIVAR_TEST_DISPLAY

stage_start=0
stage() { stage_start=$(date +%s); echo "=== $1"; }
stage_done() { echo "=== $1 took $(( $(date +%s) - stage_start )) s"; }

configure_and_build() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSIVAR_BUILD_BENCH=OFF "$@"
    cmake --build "$dir" -j "$jobs"
}

# The test authority each build's tests have the system trust is held by this script and taken
# out of its store again when it ends, however it ends, unless another run or test program of the
# same build still holds it (the suites' own clean-up leaves it to us, so that the several runs
# do not add and remove it each).
export TESSIVAR_TEST_CA_HOLDER=$$
window_started=0
finish() {
    local rc=$?
    if [ "$window_started" = 1 ]; then stop_window_display || true; fi
    for dir in "$build_dir" build-asan build-tsan; do
        [ -d "$dir/test-ca" ] && python3 tools/webservice/webservice.py release-ca --dir "$dir/test-ca" --holder $$ || true
    done
    exit "$rc"
}
trap finish EXIT

# Sanitizer reports end the process with a failure, so the test that caused them fails.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

stage "source checks"
python3 tools/check-source.py
bash tools/check-format.sh
stage_done "source checks"

# Measures the machine's slowness for the next run, unless the caller fixed it.
given_slowness="${TESSIVAR_TEST_SLOWNESS:-}"
measure_slowness() {
    if [ -n "$given_slowness" ]; then
        echo "test slowness factor: $given_slowness (given)"
        return
    fi
    local measured
    measured="$(python3 tools/test-slowness.py)"
    export TESSIVAR_TEST_SLOWNESS="${measured%% *}"
    echo "test slowness factor: $measured"
}

# ctest's per-test time limit for a build: the base its configuration wrote (tests/CMakeLists.txt)
# times the slowness factor measured last. Like every other time bound it grows with the load.
test_timeout() {
    local base
    base="$(cat "$1/test-timeout-seconds" 2>/dev/null || echo 300)"
    awk -v base="$base" -v factor="${TESSIVAR_TEST_SLOWNESS:-1}" \
        'BEGIN { if (factor < 1) factor = 1; printf "%d", base * factor }'
}

# Runs a build's suite: everything but the real-time suites side by side, then those alone.
run_suite() {
    local dir="$1"; shift
    local failed=0 timeout
    measure_slowness
    timeout="$(test_timeout "$dir")"
    echo "per-test time limit: $timeout s"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout "$timeout" -LE realtime "$@" || failed=1
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout "$timeout" -L realtime "$@" || failed=1
    return "$failed"
}

stage "tests ($build_dir)"
run_suite "$build_dir" "$@"
stage_done tests

for check in $checks; do
    case "$check" in
        none) ;;
        asan)
            stage "asan: build"
            configure_and_build build-asan ${CMAKE_EXTRA_ARGS:-} -DTESSIVAR_SANITIZE=address,undefined
            stage_done "asan build"
            # The headless host is built with the same sanitizers, so their runtime is already in
            # the process when it loads the bundle: no LD_PRELOAD. (A host built without them, a
            # DAW say, needs LD_PRELOAD=$(gcc -print-file-name=libasan.so) to load this bundle.)
            stage "asan: tests"
            ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1" \
                run_suite build-asan
            stage_done "asan tests"
            ;;
        tsan)
            stage "tsan: build"
            configure_and_build build-tsan ${CMAKE_EXTRA_ARGS:-} -DTESSIVAR_SANITIZE=thread
            stage_done "tsan build"
            stage "tsan: tests"
            TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tools/tsan-suppressions.txt" \
                run_suite build-tsan
            stage_done "tsan tests"
            ;;
        fuzz)
            stage "fuzz: build"
            targets=()
            for source in tools/fuzz/*Fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
            CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
                -DTESSIVAR_FUZZ=ON -DTESSIVAR_BUILD_TESTS=OFF -DTESSIVAR_BUILD_BENCH=OFF
            cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
            stage_done "fuzz build"
            stage "fuzz: ${targets[*]}, ${fuzz_seconds} s each"
            # All targets run side by side; new inputs go to a scratch copy, the corpus in the tree
            # stays as committed. A crash, a leak, a sanitizer report, a timeout or a JUCE
            # assertion (logged, not fatal, in a fuzz target) fails the run.
            pids=()
            for target in "${targets[@]}"; do
                work="build-fuzz/run/$target"
                rm -rf "$work"; mkdir -p "$work/corpus" "$work/artifacts"
                ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
                    "build-fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
                    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
                    "$work/corpus" "tools/fuzz/corpus/$target" > "$work/log.txt" 2>&1 &
                pids+=("$!")
            done
            failed=0
            for i in "${!targets[@]}"; do
                log="build-fuzz/run/${targets[$i]}/log.txt"
                if wait "${pids[$i]}" && ! grep -q "JUCE Assertion failure" "$log"; then
                    echo "${targets[$i]}: $(grep '^Done' "$log" || true)"
                else
                    echo "${targets[$i]} FAILED (input kept in $(dirname "$log")/artifacts):"
                    tail -n 80 "$log"
                    failed=1
                fi
            done
            [ "$failed" -eq 0 ] || exit 1
            stage_done fuzz
            ;;
        window)
            stage "window: Xvfb and openbox"
            window_started=1
            start_window_display
            stage_done "window display $window_display"
            stage "window: tests"
            # One at a time: they share the display, its focus and its pointer.
            measure_slowness
            TESSIVAR_TEST_DISPLAY="$window_display" ctest --test-dir "$build_dir" --output-on-failure -j 1 \
                --timeout "$(test_timeout "$build_dir")" -R 'WindowTest\.'
            stop_window_display
            window_started=0
            stage_done "window tests"
            ;;
        *) echo "Unknown check: $check (use asan, tsan, fuzz, window or none)"; exit 2 ;;
    esac
done
