#!/usr/bin/env bash
# Configures and builds the project in Release into build/ (or $VELMORA_BUILD_DIR).
# VELMORA_WERROR=ON (as CI sets it) makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${VELMORA_BUILD_DIR:-build}"
options=()
if [ -n "${VELMORA_WERROR:-}" ]; then
    options+=("-DVELMORA_WERROR=${VELMORA_WERROR}")
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${options[@]}"
elif [ ${#options[@]} -gt 0 ]; then
    cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)"
