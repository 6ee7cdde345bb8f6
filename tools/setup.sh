#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Tessivar and builds everything:
# installs the Debian packages listed in tools/packages.txt, configures and builds the plug-in,
# its tests, tools and benchmarks into build/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

build_type="${BUILD_TYPE:-Debug}"
build_dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi

mapfile -t packages < <(grep -v '^\s*#' tools/packages.txt | grep -v '^\s*$')
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_EXTRA_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
echo "Built: $build_dir/Tessivar_artefacts/$build_type/VST3/Tessivar.vst3"

# The main job: the built plug-in streams a test file through the stand-in audio server and
# writes out/processed.wav (TESSIVAR_MAIN_JOB=0 skips it).
if [ "${TESSIVAR_MAIN_JOB:-1}" != "0" ]; then
    BUILD_DIR="$build_dir" BUILD_TYPE="$build_type" bash tools/main-job.sh
fi
