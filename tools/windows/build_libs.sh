#!/usr/bin/env bash
# Builds the libraries the Windows game links (zlib, libpng, FreeType, SDL2, SDL2_mixer) as
# static libraries for 64-bit Windows, with Debian's MinGW-w64, from Debian's own source
# packages, once, into a cache folder outside every build folder, and prints that folder
# (the prefix to build the game against). Beside them, for the tests only, cpp-httplib's
# single header from its source package: the tests' own score server (Debian's binary
# package has the header split, its other half a Linux library).
#
# The folder is keyed by the versions of the desktop game's libraries and of the cross
# compiler, so a later build, or a fresh clone on the same machine, finds it ready. Two
# builds at once take turns on a lock beside the folder: the second waits for the first and
# then finds the libraries there.
#
#   tools/windows/build_libs.sh                build what is missing, print the prefix
#   VORRAKAI_WINDOWS_LIBS=DIR tools/...        use DIR as the cache root instead
set -euo pipefail
jobs=4
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
toolchain=$source_dir/cmake/MinGW-w64.cmake
cache_root=${VORRAKAI_WINDOWS_LIBS:-${XDG_CACHE_HOME:-$HOME/.cache}/vorrakai-windows-libs}

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
version_of() { apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ && $2 != "(none)" { print $2 }'; }
[[ -n $(version_of libsdl2-dev) ]] || "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq >&2
key="sdl2-$(version_of libsdl2-dev)_mixer-$(version_of libsdl2-mixer-dev)_png-$(version_of libpng-dev)"
key+="_zlib-$(version_of zlib1g-dev)_freetype-$(version_of libfreetype-dev)"
key+="_httplib-$(version_of libcpp-httplib-dev)_mingw-$(version_of g++-mingw-w64-x86-64-posix)"
key=${key//[:~+]/.}
prefix=$cache_root/$key
[[ -f $prefix/.complete ]] && { echo "$prefix"; exit 0; }

# Another build of the same libraries may be under way: wait for it rather than remove the
# folder it is filling, then look again.
mkdir -p "$cache_root"
exec 9>"$prefix.lock"
flock 9
[[ -f $prefix/.complete ]] && { echo "$prefix"; exit 0; }

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
log=$work/build.log
started=$(date +%s)
step() { echo "  windows libraries: $*" >&2; }
fail() {
    tail -40 "$log" >&2
    echo "Building the Windows libraries failed (whole log: $log)." >&2
    exit 1
}

# The source packages, from the mirror apt already uses (tools/debian_sources.sh).
source "$(dirname "$0")/../debian_sources.sh"
ensure_debian_sources
step "fetching the Debian sources"
mkdir -p "$work/src"
(cd "$work/src" && apt-get source -qq libsdl2 libsdl2-mixer libpng1.6 zlib freetype cpp-httplib >>"$log" 2>&1) ||
    fail
src() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

cmake_common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS=-O2)
cc=x86_64-w64-mingw32-gcc-posix

step "zlib"
mkdir -p "$prefix/lib" "$prefix/include" "$prefix/share/licenses"
# Debian's zlib source has neither its MinGW makefile nor the resource file its CMake build
# wants, and its configure script would build for the build machine: the library's own C
# files are compiled straight into the static library.
(cd "$(src zlib)" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
    inffast inflate inftrees trees uncompr zutil; do $cc -O2 -c $c.c -o $c.o || exit 1; done &&
    x86_64-w64-mingw32-ar rcs libz.a adler32.o compress.o crc32.o deflate.o gzclose.o gzlib.o gzread.o \
        gzwrite.o infback.o inffast.o inflate.o inftrees.o trees.o uncompr.o zutil.o &&
    cp libz.a "$prefix/lib/" && cp zlib.h zconf.h "$prefix/include/") >>"$log" 2>&1 || fail
zlib_args=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

step "libpng"
(cd "$work" && cmake -S "$(src libpng1.6)" -B build-png "${cmake_common[@]}" "${zlib_args[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON &&
    cmake --build build-png -j$jobs --target png_static &&
    cmake --install build-png) >>"$log" 2>&1 || fail

step "FreeType"
(cd "$work" && cmake -S "$(src freetype)" -B build-freetype "${cmake_common[@]}" "${zlib_args[@]}" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON &&
    cmake --build build-freetype -j$jobs && cmake --install build-freetype) >>"$log" 2>&1 || fail

step "SDL2"
# SDL2main stays: it is the WinMain of a program without a console, and hands main its
# arguments as UTF-8, converted from the system's UTF-16 command line.
(cd "$work" && cmake -S "$(src libsdl2)" -B build-sdl2 "${cmake_common[@]}" \
    -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF &&
    cmake --build build-sdl2 -j$jobs && cmake --install build-sdl2) >>"$log" 2>&1 || fail

step "SDL2_mixer (WAV only)"
(cd "$work" && cmake -S "$(src libsdl2-mixer)" -B build-mixer "${cmake_common[@]}" \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_DEPS_SHARED=OFF &&
    cmake --build build-mixer -j$jobs && cmake --install build-mixer) >>"$log" 2>&1 || fail

step "cpp-httplib (the tests' score server)"
mkdir -p "$prefix/include/cpp-httplib"
cp "$(src cpp-httplib)/httplib.h" "$prefix/include/cpp-httplib/" >>"$log" 2>&1 || fail

# The licences of what is linked into the game, for the zip beside it.
for pair in "zlib:$(src zlib)/README" "libpng:$(src libpng1.6)/LICENSE" \
    "FreeType:$(src freetype)/docs/FTL.TXT" "SDL2:$(src libsdl2)/LICENSE.txt" \
    "SDL2_mixer:$(src libsdl2-mixer)/LICENSE.txt"; do
    cp "${pair#*:}" "$prefix/share/licenses/${pair%%:*}.txt" 2>>"$log" || fail
done

echo "built in $(( $(date +%s) - started )) s from Debian's sources" >"$prefix/.complete"
cp "$log" "$prefix/build.log"
rm -rf "$work"
step "done in $(( $(date +%s) - started )) s"
echo "$prefix"
