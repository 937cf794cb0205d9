#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, only where it is missing.
#   scripts/setup.sh             everything: the product, the tests, benchmarks, sanitizer and fuzz trees
#   scripts/setup.sh --product   only what building the plug-ins, the standalone app, the tools and the package needs
#   scripts/setup.sh --windows   what the product needs, and the Windows cross-build, its tests under Wine and installer
#   scripts/setup.sh --arm64     the engine's cross-build for ARM64 and qemu-user to run its tests
set -euo pipefail

product=(
    build-essential cmake ninja-build pkg-config git ccache
    juce-modules-source
    lv2-dev             # the LV2 entry and its UI
    liblilv-dev         # the LV2 host tool
    file                # the package's dependencies: CPack finds the binaries with it for dpkg-shlibdeps
)
checks=(
    libgtest-dev libbenchmark-dev
    lilv-utils
    libsuil-dev libxtst-dev # the LV2 UI's test: the UI loader hosts use, and clicks through the X server
    ardour                  # the LV2 build in Ardour 7.3, headless (ardour7-lua)
    clang libclang-rt-14-dev llvm util-linux # sanitizer and fuzz trees: libFuzzer, runtimes, symbolizer, flock
    xvfb openbox x11-utils # a virtual desktop for the tests that open real windows
    clang-format           # the format check
)

windows=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev # the Windows build: MinGW-w64 with POSIX threads, and zlib
    dpkg-dev                                      # unpacking Debian's sources of libpng and libjpeg-turbo
    wine64 xvfb openbox x11-utils                 # running the Windows programs and their tests
    nsis                                          # the Windows installer
    googletest                                    # GoogleTest's sources, built for the Windows test programs
)

arm64=(
    g++-aarch64-linux-gnu qemu-user # the engine and its tests for ARM64, run under qemu
    dpkg-dev googletest             # Debian's sources of zlib, and GoogleTest's, built for ARM64
)

case "${1:-}" in
    --product) packages=("${product[@]}") ;;
    --windows) packages=("${product[@]}" "${windows[@]}") ;;
    --arm64) packages=(cmake ninja-build juce-modules-source "${arm64[@]}") ;;
    *) packages=("${product[@]}" "${checks[@]}" "${windows[@]}" "${arm64[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
