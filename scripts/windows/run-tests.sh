#!/usr/bin/env bash
# Runs the Windows test programs under Wine (Debian's wine64): the in-process suite (VornTests.exe), its window tests,
# and the host tests (VornHostTests.exe: the VST3 through the framework's VST3 host, the tools as child processes).
# Each program runs in a Wine prefix of its own, made fresh and removed after, so that nothing leaks between runs; the
# tests' user preset folder lies in that prefix (VORN_SCRATCH_PROFILE). Windows open on a virtual display.
#   scripts/windows/run-tests.sh [BUILD_DIR]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build-windows}")

if [ -z "${VORN_ON_VIRTUAL_DISPLAY:-}" ]; then
    exec env VORN_ON_VIRTUAL_DISPLAY=1 bash scripts/with-display.sh bash "$0" "$build"
fi

failed=0
run() { # label, program, arguments...
    local label=$1 prefix status=0
    shift
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/vorn-wine-XXXXXX")
    echo "== $label"
    WINEPREFIX="$prefix" WINEDEBUG=-all VORN_SCRATCH_PROFILE=1 timeout 900 /usr/lib/wine/wine64 "$@" --gtest_brief=1 ||
        status=$?
    WINEPREFIX="$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    rm -rf "$prefix"
    if [ "$status" -ne 0 ]; then
        echo "== $label: failed ($status)"
        failed=1
    fi
}

run "VornTests.exe" "$build/tests/VornTests.exe" --gtest_filter=-*Desktop*
run "VornTests.exe, the tests that open windows" "$build/tests/VornTests.exe" --gtest_filter=*Desktop*
run "VornHostTests.exe" "$build/tests/VornHostTests.exe"
exit "$failed"
