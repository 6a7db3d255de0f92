#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; skips what is there.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config clang-format dpkg-dev ccache
    help2man lintian shared-mime-info xdg-utils libfile-mimeinfo-perl
    qt6-base-dev qt6-webengine-dev qt6-tools-dev-tools qt6-translations-l10n
    libdb5.3++-dev db5.3-util
    libace-dev libloki-dev nlohmann-json3-dev qt6-charts-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libzip-dev libopencc-dev epubcheck nettle-dev zip libxxhash-dev
    rclone libre2-dev libpugixml-dev pandoc opencc
    fonts-noto-cjk xvfb xauth
    openbox xdotool x11-utils valgrind
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
