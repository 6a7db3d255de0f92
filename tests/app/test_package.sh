#!/usr/bin/env bash
# Installs the build as cmake --install does and packs it as cpack -G DEB does, into a scratch
# folder, and checks what lands where: the programs on the PATH, help and start page in the data
# folder the program looks in, the menu entry and its icon, and the package's dependencies.
set -euo pipefail
build_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

installed=(
    usr/bin/velmora
    usr/bin/velmora-story
    usr/share/velmora/help.txt
    usr/share/velmora/start.html
    usr/share/applications/velmora.desktop
    usr/share/icons/hicolor/128x128/apps/velmora.png
)

DESTDIR="$scratch/root" cmake --install "$build_dir" --prefix /usr > "$scratch/install.log"
for file in "${installed[@]}"; do
    [ -f "$scratch/root/$file" ] || fail "cmake --install put no $file"
done
# Nothing else: no test programs, libraries or headers.
count="$(find "$scratch/root" -type f | wc -l)"
[ "$count" -eq "${#installed[@]}" ] || fail "cmake --install put $count files: $(find "$scratch/root" -type f)"
# The program looks for help.txt beside itself, then here.
[ -f "$scratch/root/usr/bin/../share/velmora/help.txt" ] || fail "help.txt is not where the program looks"

desktop="$scratch/root/usr/share/applications/velmora.desktop"
grep -qx 'Name=Velmora写作助手' "$desktop" || fail "the menu entry is not named Velmora写作助手"
grep -qx 'Exec=velmora %f' "$desktop" || fail "the menu entry does not start velmora"
grep -qx 'Icon=velmora' "$desktop" || fail "the menu entry's icon is not the installed velmora.png"

"$scratch/root/usr/bin/velmora" --version | grep -q "1.0" || fail "the installed velmora does not run"
"$scratch/root/usr/bin/velmora-story" --help > /dev/null || fail "the installed velmora-story does not run"

(cd "$scratch" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/package" \
    > "$scratch/cpack.log") || { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb="$(find "$scratch/package" -maxdepth 1 -name 'velmora_*.deb' | head -n 1)"
[ -n "$deb" ] || fail "cpack made no .deb"
[ "$(dpkg-deb -f "$deb" Package)" = velmora ] || fail "the package is not named velmora"
depends="$(dpkg-deb -f "$deb" Depends)"
depend_names="$(tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/ .*//')"
for package in libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6widgets6 libace-7.0.8 \
    libdb5.3++ libloki0.1.7 fonts-noto-cjk; do
    grep -qxF "$package" <<< "$depend_names" || fail "the package does not depend on $package: $depends"
done
contents="$(dpkg-deb -c "$deb")"
for file in "${installed[@]}"; do
    grep -q " ./$file\$" <<< "$contents" || fail "the package holds no $file"
done
echo "install and package checks passed"
