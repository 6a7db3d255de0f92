#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh

build_dir="${VELMORA_BUILD_DIR:-build}"
case "$build_dir" in
    /*) ;;
    *) build_dir="$(pwd)/$build_dir" ;;
esac
program="$build_dir/app/velmora/velmora"
if [ ! -x "$program" ]; then
    echo "run.sh: the program $program was not built" >&2
    exit 1
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

# No display: start the program offscreen and keep a picture of its main window. It runs in a
# folder of its own, with the local start page, so that the user's files stay untouched and the
# picture needs no network.
screenshot="$build_dir/screenshot.png"
home="$build_dir/screenshot-home"
mkdir -p "$home"
start_page="file://$(cd "$build_dir/app/velmora" && pwd)/start.html"
printf '/config/browser/start %s\n' "${start_page// /%20}" > "$home/config.txt"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
offscreen_config="$runtime/screens.json"
printf '{"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96}]}\n' \
    > "$offscreen_config"

echo "run.sh: no display (\$DISPLAY and \$WAYLAND_DISPLAY are empty); starting the program offscreen"
VELMORA_HOME="$home" \
    QT_QPA_PLATFORM="offscreen:configfile=$offscreen_config" \
    XDG_RUNTIME_DIR="$runtime" \
    QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu" \
    "$program" --screenshot "$screenshot" "$@"
echo "run.sh: the picture of the main window is $screenshot"
