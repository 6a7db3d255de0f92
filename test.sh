#!/usr/bin/env bash
# Installs what is missing, checks the format, builds, and runs every test. Exits non-zero when
# the format check or any test fails (the tests run either way).
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
format_status=0
scripts/check-format.sh || format_status=1
scripts/build.sh

# The GUI tests need no display: Qt draws offscreen.
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
if [ "$(id -u)" -eq 0 ]; then
    # Chromium refuses to run as root with its sandbox on.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

test_status=0
(cd "${VELMORA_BUILD_DIR:-build}" && ctest --output-on-failure -j "${VELMORA_JOBS:-$(nproc)}" --timeout 600) \
    || test_status=1
if [ $format_status -ne 0 ]; then
    echo "The format check failed (see above)." >&2
fi
exit $((format_status | test_status))
