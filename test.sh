#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh

# The GUI tests need no display: Qt draws offscreen.
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
if [ "$(id -u)" -eq 0 ]; then
    # Chromium refuses to run as root with its sandbox on.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

cd "${VELMORA_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" --timeout 600
