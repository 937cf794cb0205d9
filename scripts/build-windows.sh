#!/usr/bin/env bash
# Cross-builds the Windows programs on Debian with MinGW-w64 into ./build-windows: the VST3 bundle, the standalone
# app (Vorn 77 NL.exe), vorn-render.exe and the test programs.
#   scripts/build-windows.sh             everything
#   scripts/build-windows.sh --product   only what the installer ships (the VST3, the app and vorn-render)
# It installs what it needs only where missing (scripts/setup.sh --windows) and builds libpng and libjpeg-turbo for
# Windows once, from Debian's sources (scripts/cross-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --windows
bash scripts/cross-deps.sh scripts/windows/mingw-w64.cmake build-windows/deps/prefix libjpeg-turbo libpng

# --product builds only the installer's targets, in a tree with the tests if one exists already.
tests=(-DVORN_BUILD_TESTS=ON)
targets=()
if [ "${1:-}" = --product ]; then
    [ -f build-windows/CMakeCache.txt ] && tests=() || tests=(-DVORN_BUILD_TESTS=OFF)
    targets=(--target Vorn77_VST3 Vorn77_Standalone vorn-render)
fi

cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=scripts/windows/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")" \
    -DVORN_CROSS_DEPS="$PWD/build-windows/deps/prefix" "${tests[@]}" -DVORN_BUILD_BENCHMARKS=OFF
cmake --build build-windows -j"$(nproc)" "${targets[@]}"
