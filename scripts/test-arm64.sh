#!/usr/bin/env bash
# Builds the engine and its tests for ARM64 (aarch64) with Debian's cross compiler into ./build-arm64, and runs them
# under qemu-user: the engine's checks and the golden renders (tests/data/golden-renders.txt), bit for bit as on
# x86-64. It installs what it needs only where missing, and builds zlib for ARM64 once from Debian's sources.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --arm64
bash scripts/cross-deps.sh scripts/arm64/aarch64.cmake build-arm64/deps/prefix zlib

cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=scripts/arm64/aarch64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")" \
    -DVORN_ENGINE_ONLY=ON -DVORN_CROSS_DEPS="$PWD/build-arm64/deps/prefix"
cmake --build build-arm64 -j"$(nproc)"
qemu-aarch64 -L /usr/aarch64-linux-gnu "$(find build-arm64 -name VornEngineTests -type f -perm -u+x | head -n 1)" \
    --gtest_brief=1
