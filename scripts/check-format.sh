#!/usr/bin/env bash
# Fails when a C++ source is not formatted as .clang-format says; lists the faults.
# Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t sources < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
existing=()
for source in "${sources[@]}"; do
    [ -f "$source" ] && existing+=("$source")
done
if ! clang-format --dry-run -Werror "${existing[@]}"; then
    echo "Format check failed: run clang-format -i on the files above." >&2
    exit 1
fi
echo "Format check: ${#existing[@]} files formatted."
