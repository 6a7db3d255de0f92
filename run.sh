#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh

program="${VELMORA_BUILD_DIR:-build}/app/velmora"
if [ ! -x "$program" ]; then
    program="${VELMORA_BUILD_DIR:-build}/app/velmora-placeholder"
fi
exec "$program" "$@"
