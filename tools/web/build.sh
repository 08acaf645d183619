#!/usr/bin/env bash
# Builds the browser version: the libraries once (tools/web/build_libs.sh, cached outside
# the source tree), then the game as a page in build-web/ (index.html, index.js,
# index.wasm) and the frame benchmark page in build-web/bench/. Quiet; logs are shown
# only when something fails.
#
#   tools/web/build.sh [BUILD_DIR]     (build-web by default)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-${VORRAKAI_WEB_BUILD_DIR:-$source_dir/build-web}}
libs=$(bash "$source_dir/tools/web/build_libs.sh")
# Emscripten's optimiser needs Debian's own JavaScript parser (acorn) on node's path.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$build_dir"
if ! grep -qx "VORRAKAI_WEB_LIBS:PATH=$libs" "$build_dir/CMakeCache.txt" 2>/dev/null; then
    if ! emcmake cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
        -DVORRAKAI_WEB_LIBS="$libs" -DVORRAKAI_TESTS=OFF -DVORRAKAI_BENCH=OFF \
        >"$build_dir/last-configure.log" 2>&1; then
        cat "$build_dir/last-configure.log"
        echo "Configuring $build_dir failed." >&2
        exit 1
    fi
fi
if ! cmake --build "$build_dir" -j2 >"$build_dir/last-build.log" 2>&1; then
    cat "$build_dir/last-build.log"
    echo "Build of $build_dir failed." >&2
    exit 1
fi
grep -E 'warning:' "$build_dir/last-build.log" || true
