#!/usr/bin/env bash
# Builds libraries a cross-build needs but Debian does not ship for its target, static, from Debian's own source
# packages, into PREFIX: zlib (for ARM64), libjpeg-turbo and libpng (for Windows, whose zlib is Debian's
# libz-mingw-w64-dev). A library already in PREFIX is left as it is.
#   scripts/cross-deps.sh TOOLCHAIN_FILE PREFIX LIBRARY...   (LIBRARY: zlib, libjpeg-turbo, libpng)
# Debian's sources are fetched through a private apt configuration (deb-src entries derived from the machine's own
# deb entries) in PREFIX's sibling folder "apt"; the system's apt configuration is not touched.
set -euo pipefail
cd "$(dirname "$0")/.."

toolchain=$(realpath "${1:?usage: scripts/cross-deps.sh TOOLCHAIN_FILE PREFIX LIBRARY...}")
prefix=$(realpath -m "${2:?usage: scripts/cross-deps.sh TOOLCHAIN_FILE PREFIX LIBRARY...}")
shift 2
built() { # library
    case "$1" in
        zlib) [ -f "$prefix/lib/libz.a" ] ;;
        libjpeg-turbo) [ -f "$prefix/lib/libjpeg.a" ] ;;
        libpng) [ -f "$prefix/lib/libpng16.a" ] ;;
        *) echo "cross-deps: no recipe for $1" >&2; exit 2 ;;
    esac
}
wanted=()
for library in "$@"; do built "$library" || wanted+=("$library"); done
[ ${#wanted[@]} -eq 0 ] && exit 0

work=$(realpath -m "$prefix/../sources")
apt="$(realpath -m "$prefix/../apt")"
mkdir -p "$work" "$apt/etc" "$apt/state/lists/partial" "$apt/cache/archives/partial"
touch "$apt/state/status"

# deb-src twins of the machine's deb entries, in both of apt's formats.
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt/etc/$(basename "$file")"
done
touch "$apt/etc/from-sources.list"
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/etc/from-sources.list"
fi
aptopts=(-o Dir::Etc::SourceList="$apt/etc/from-sources.list" -o Dir::Etc::SourceParts="$apt/etc"
         -o Dir::State="$apt/state" -o Dir::State::status="$apt/state/status" -o Dir::Cache="$apt/cache"
         -o Debug::NoLocking=1 -qq)
apt-get "${aptopts[@]}" update

# The source of a package, unpacked with Debian's patches. Mirrors do not always hold every version the index
# lists (a security update's files may be missing), so each listed version is tried, newest first.
fetch() { # package
    local package=$1 version
    for version in $(apt-cache "${aptopts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V -u); do
        rm -rf "$work/$package"
        mkdir -p "$work/$package"
        if (cd "$work/$package" && apt-get "${aptopts[@]}" source --download-only "$package=$version" >/dev/null 2>&1); then
            (cd "$work/$package" && dpkg-source --no-check -x ./*.dsc src >/dev/null)
            echo "$work/$package/src"
            return 0
        fi
        echo "cross-deps: $package $version is not on the mirror; trying an older version" >&2
    done
    echo "cross-deps: no version of $package could be fetched" >&2
    return 1
}

build() { # source folder, cmake options...
    local source=$1
    shift
    cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$source/build.log" 2>&1 &&
        cmake --build "$source/build" >>"$source/build.log" 2>&1 &&
        cmake --install "$source/build" >>"$source/build.log" 2>&1 ||
        { tail -n 30 "$source/build.log" >&2; return 1; }
}

for library in "${wanted[@]}"; do
    case "$library" in
        zlib)
            # zlib's own configure script: its CMake build wants Windows' resource files, which Debian leaves out.
            zlib=$(fetch zlib)
            compiler=$(sed -n 's/^set(CMAKE_C_COMPILER \([^ )]*\)).*/\1/p' "$toolchain")
            (cd "$zlib" && CC="$compiler" ./configure --static --prefix="$prefix" >build.log 2>&1 &&
                make -j"$(nproc)" libz.a >>build.log 2>&1 && make install >>build.log 2>&1) ||
                { tail -n 30 "$zlib/build.log" >&2; exit 1; }
            ;;
        libjpeg-turbo)
            jpeg=$(fetch libjpeg-turbo)
            build "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
            # The framework reads libjpeg's internals (JPEG_INTERNALS), and includes it inside a namespace after
            # Windows' rpcndr.h, whose boolean the Windows jconfig.h would then take instead of declaring its own
            # in that namespace.
            cp "$jpeg/jpegint.h" "$prefix/include/"
            sed -i '/#ifndef __RPCNDR_H__/{N;N;s/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
                "$prefix/include/jconfig.h"
            ;;
        libpng)
            png=$(fetch libpng1.6)
            build "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
                -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
            ;;
    esac
    echo "cross-deps: $library in $prefix"
done
