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
    usr/share/man/man1/velmora.1.gz
    usr/share/man/man1/velmora-story.1.gz
    usr/share/doc/velmora/copyright
    usr/share/doc/velmora/changelog.gz
    usr/share/mime/packages/velmora-story.xml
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
grep -qx 'MimeType=application/x-velmora-story;' "$desktop" || fail "the menu entry names no story type"

# The manual pages say what --help says.
zcat "$scratch/root/usr/share/man/man1/velmora-story.1.gz" | grep -q 'velmora\\-story new' \
    || fail "the manual page of velmora-story lists no subcommand"
zcat "$scratch/root/usr/share/man/man1/velmora.1.gz" | grep -q 'Velmora写作助手' \
    || fail "the manual page of velmora is not in UTF-8 Chinese"

# A story file is recognised by its content, as a desktop asks: the installed MIME type, a fresh
# MIME database, and xdg-mime's answer for a story, for a Berkeley DB file that is no story and
# for a plain text file named .db.
mime_home="$scratch/mime-home"
mkdir -p "$mime_home/mime/packages"
cp "$scratch/root/usr/share/mime/packages/velmora-story.xml" "$mime_home/mime/packages/"
XDG_DATA_HOME="$mime_home" update-mime-database "$mime_home/mime" || fail "update-mime-database refused velmora-story.xml"
story_home="$scratch/story-home"
mkdir -p "$story_home"
VELMORA_HOME="$story_home" "$scratch/root/usr/bin/velmora-story" new "$scratch/故事.db" > /dev/null \
    || fail "velmora-story new failed"
printf 'key\nvalue\n' | db5.3_load -T -t btree "$scratch/other.db"
echo "plain text" > "$scratch/text.db"
filetype() { XDG_DATA_HOME="$mime_home" XDG_CURRENT_DESKTOP= xdg-mime query filetype "$1"; }
[ "$(filetype "$scratch/故事.db")" = application/x-velmora-story ] \
    || fail "xdg-mime says $(filetype "$scratch/故事.db") of a story"
[ "$(filetype "$scratch/other.db")" != application/x-velmora-story ] \
    || fail "xdg-mime takes any Berkeley DB file for a story"
[ "$(filetype "$scratch/text.db")" != application/x-velmora-story ] \
    || fail "xdg-mime takes a text file named .db for a story"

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
# Debian's own check of the package: no errors.
lintian --tag-display-limit 0 "$deb" > "$scratch/lintian.log" 2>&1 || true
if grep -q '^E: ' "$scratch/lintian.log"; then
    cat "$scratch/lintian.log" >&2
    fail "lintian finds errors in the package"
fi
echo "install and package checks passed"
