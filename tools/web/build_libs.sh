#!/usr/bin/env bash
# Builds the libraries the browser build links (zlib, libpng, FreeType, SDL2, SDL2_mixer)
# for WebAssembly from Debian's own source packages, once, into a cache folder outside
# every build folder, and prints that folder (the prefix to build the game against).
#
# Debian's emscripten has no ports it can use offline, so the libraries come from the same
# Debian versions the desktop game links. The folder is keyed by those versions and the
# compiler's, so a later build, or a fresh clone on the same machine, finds it ready; a new
# Debian version gets a new folder. Two builds at once take turns on a lock beside it.
#
#   tools/web/build_libs.sh            build what is missing, print the prefix
#   VORRAKAI_WEB_LIBS=DIR tools/...    use DIR as the cache root instead
set -euo pipefail
jobs=2
cache_root=${VORRAKAI_WEB_LIBS:-${XDG_CACHE_HOME:-$HOME/.cache}/vorrakai-web-libs}

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
version_of() { apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ && $2 != "(none)" { print $2 }'; }
# Without apt's package lists (a machine that had them cleaned) the versions are unknown.
[[ -n $(version_of libsdl2-dev) ]] || "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq >&2
# The key names the versions of the binary packages (the desktop game's); the sources come
# from the main archive, whose versions of these libraries may be a security update behind.
key="sdl2-$(version_of libsdl2-dev)_mixer-$(version_of libsdl2-mixer-dev)_png-$(version_of libpng-dev)"
key+="_zlib-$(version_of zlib1g-dev)_freetype-$(version_of libfreetype-dev)_emcc-$(version_of emscripten)"
key=${key//[:~+]/.}
prefix=$cache_root/$key
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi
# Another build of the same libraries may be under way (a second ./test, ./play --web): wait
# for it on a lock beside the folder rather than remove the folder it is filling, then look
# again.
mkdir -p "$cache_root"
exec 9>"$prefix.lock"
flock 9
if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
fi

export NODE_PATH=/usr/share/nodejs
work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
log=$work/build.log
started=$(date +%s)
step() { echo "  web libraries: $*" >&2; }
fail() {
    tail -40 "$log" >&2
    echo "Building the web libraries failed (whole log: $log)." >&2
    exit 1
}

# The source packages, from the mirror apt already uses (tools/debian_sources.sh).
source "$(dirname "$0")/../debian_sources.sh"
ensure_debian_sources
step "fetching the Debian sources"
rm -rf "$work/src" && mkdir -p "$work/src"
# (Fetched by root into a private folder: apt says it cannot hand the download to its
# own user, which is harmless.)
(cd "$work/src" && apt-get source -qq libsdl2 libsdl2-mixer libpng1.6 zlib freetype >>"$log" 2>&1) || fail
src() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_C_FLAGS=-O2)

step "zlib"
mkdir -p "$prefix/lib" "$prefix/include"
# Its CMake build wants a Windows resource file the Debian source leaves out.
(cd "$(src zlib)" && emconfigure ./configure --static --prefix="$prefix" &&
    emmake make -j$jobs libz.a && cp libz.a "$prefix/lib/" &&
    cp zlib.h zconf.h "$prefix/include/") >>"$log" 2>&1 || fail
zlib_args=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

step "libpng"
(cd "$work" && emcmake cmake -S "$(src libpng1.6)" -B build-png "${cmake_common[@]}" "${zlib_args[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON &&
    cmake --build build-png -j$jobs --target png_static &&
    cmake --install build-png) >>"$log" 2>&1 || fail

step "FreeType"
(cd "$work" && emcmake cmake -S "$(src freetype)" -B build-freetype "${cmake_common[@]}" "${zlib_args[@]}" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON &&
    cmake --build build-freetype -j$jobs && cmake --install build-freetype) >>"$log" 2>&1 || fail

step "SDL2 (the longest part: several minutes of configure checks)"
(cd "$work" && emcmake cmake -S "$(src libsdl2)" -B build-sdl2 "${cmake_common[@]}" \
    -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON &&
    cmake --build build-sdl2 -j$jobs && cmake --install build-sdl2) >>"$log" 2>&1 || fail

step "SDL2_mixer (WAV only)"
(cd "$work" && emcmake cmake -S "$(src libsdl2-mixer)" -B build-mixer "${cmake_common[@]}" \
    -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_DEPS_SHARED=OFF &&
    cmake --build build-mixer -j$jobs && cmake --install build-mixer) >>"$log" 2>&1 || fail

echo "built in $(( $(date +%s) - started )) s from Debian's sources" >"$prefix/.complete"
cp "$log" "$prefix/build.log"
rm -rf "$work"
step "done in $(( $(date +%s) - started )) s"
echo "$prefix"
