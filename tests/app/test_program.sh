#!/usr/bin/env bash
# Runs the built program as a user would: --help, --version, bad arguments, and a screenshot of
# its main window offscreen with a local start page.
set -euo pipefail
program="$1"
start_page="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" --help | grep -q -- "--screenshot" || fail "--help does not describe the options"
"$program" --version | grep -q "1.0" || fail "--version does not show the version"

set +e
"$program" --no-such-option 2> "$scratch/err"
status=$?
set -e
[ "$status" -eq 2 ] || fail "a bad option ended with $status instead of 2"
grep -q -- "--no-such-option" "$scratch/err" || fail "a bad option is not named in the message"

mkdir -p "$scratch/home"
printf '/config/browser/start file://%s\n' "$start_page" > "$scratch/home/config.txt"
(cd "$scratch" && VELMORA_HOME="$scratch/home" "$program" --screenshot shot.png)
[ -s "$scratch/shot.png" ] || fail "no screenshot was written beside the caller"
[ "$(head -c 8 "$scratch/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the screenshot is no PNG"
[ -d "$scratch/home" ] || fail "the user folder is missing"

# A first start in a new folder leaves a configuration behind and no complaint about a missing one.
# Every request goes to a proxy on 127.0.0.1 that is not there, so the built-in start page stays
# off the network and cannot be reached. (The engine splits these flags at spaces.)
(cd "$scratch" && VELMORA_HOME="$scratch/new" QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --proxy-server=127.0.0.1:9" \
    "$program" --screenshot new.png > "$scratch/out" 2>&1)
grep -q "^/config/update/port 80$" "$scratch/new/config.txt" || fail "a new user folder got no config.txt"
if grep -q "fopen error" "$scratch/out"; then fail "a first start complains about its configuration"; fi
# Offline, the picture is of the program's own start page, never of the engine's error page.
grep -q "网页：qrc:/velmora/start.html" "$scratch/out" || fail "the offline first-start screenshot does not show the program's own start page: $(cat "$scratch/out")"
# A normal start says nothing about the engine's sandbox or graphics.
for notice in "Sandboxing disabled by user." "No suitable graphics backend found"; do
    if grep -qF "$notice" "$scratch/out"; then fail "a normal start prints \"$notice\""; fi
done
# A first start leaves only the files the README lists: the configuration, the program's settings
# and the day's log; no folder for settings or anything else.
unexpected="$(cd "$scratch/new" && find . -mindepth 1 ! -name config.txt ! -name velmora.ini \
    ! -name 'log_*_[0-9][0-9][0-9][0-9]_[0-9][0-9]_[0-9][0-9].txt')"
[ -z "$unexpected" ] || fail "a first start left files the README does not list: $unexpected"
echo "program checks passed"
