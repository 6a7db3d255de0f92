#!/usr/bin/env bash
# Builds the framework, story and writing-core tests and the window's panel with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (or
# $VELMORA_SANITIZE_BUILD_DIR) and runs them, with the window opening, editing and closing a story.
# Any report of either sanitizer fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${VELMORA_SANITIZE_BUILD_DIR:-build-sanitize}"
# Warnings are the plain build's job: the sanitizers make GCC guess at uninitialised values
# inside the standard library.
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=OFF)
if command -v ccache >/dev/null 2>&1; then
    options+=("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache" "-DCMAKE_C_COMPILER_LAUNCHER=ccache")
fi
cmake -S . -B "$build_dir" "${options[@]}" > /dev/null
jobs="${VELMORA_JOBS:-$(nproc)}"
cmake --build "$build_dir" -j "$jobs" --target tovask_tests test_story test_velmora_story \
    velmora-story test_panelcore test_panel velmora

suppressions="$(pwd)/scripts/sanitize-leaks.supp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:new_delete_type_mismatch=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The crash-dump tests need the program's own crash handlers, which a sanitizer build leaves
# out, and valgrind does not run beside them; the benchmark-sized, timing-bound and
# memory-measuring cases are left to the plain build.
left_out='Crash|Dump|StackOverflow|SyncTest|Bench|AManuscriptIsReadALineAtATime'
left_out+='|AZeroedPageIsReportedByItsVersion'
status=0
(cd "$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 900 \
    -L 'framework|story|panelcore' -E "$left_out") || status=1
# The window's writing panel: open, edit, save, close.
(cd "$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 900 \
    -R 'PanelTest\.|BackgroundSaveTest\.|VersionsTest\.' -E 'Focus|Goal') || status=1
exit $status
