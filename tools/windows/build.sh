#!/usr/bin/env bash
# Builds the Windows game: the libraries once (tools/windows/build_libs.sh, cached outside
# the source tree), then vorrakai.exe, its tests and the zip players get,
# build-windows/vorrakai-<version>-windows-x64.zip. Quiet; logs are shown only when
# something fails.
#
#   tools/windows/build.sh [BUILD_DIR]     (build-windows by default)
#   VORRAKAI_WINDOWS_TESTS=OFF tools/...   the game and its zip alone (./play --windows)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-${VORRAKAI_WINDOWS_BUILD_DIR:-$source_dir/build-windows}}
tests=${VORRAKAI_WINDOWS_TESTS:-ON}
libs=$(bash "$source_dir/tools/windows/build_libs.sh")
mkdir -p "$build_dir"
if ! grep -qx "VORRAKAI_WINDOWS_LIBS:PATH=$libs" "$build_dir/CMakeCache.txt" 2>/dev/null ||
    ! grep -qx "VORRAKAI_TESTS:BOOL=$tests" "$build_dir/CMakeCache.txt" ||
    [[ ! -f $build_dir/Makefile ]]; then
    if ! cmake -S "$source_dir" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/MinGW-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVORRAKAI_WINDOWS_LIBS="$libs" -DVORRAKAI_TESTS="$tests" \
        -DVORRAKAI_BENCH=OFF >"$build_dir/last-configure.log" 2>&1; then
        cat "$build_dir/last-configure.log"
        echo "Configuring $build_dir failed." >&2
        exit 1
    fi
fi
if ! cmake --build "$build_dir" -j4 >"$build_dir/last-build.log" 2>&1; then
    cat "$build_dir/last-build.log"
    echo "Build of $build_dir failed." >&2
    exit 1
fi
grep -E 'warning:' "$build_dir/last-build.log" || true
