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
# ccache, where installed, lets several build folders share what they compiled.
if command -v ccache >/dev/null 2>&1; then
    options+=("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache" "-DCMAKE_C_COMPILER_LAUNCHER=ccache")
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${options[@]}"
elif [ ${#options[@]} -gt 0 ]; then
    cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
fi
cmake --build "$build_dir" -j "${VELMORA_JOBS:-$(nproc)}"
