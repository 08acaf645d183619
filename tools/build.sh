#!/usr/bin/env bash
# Configures a build directory once and builds it, quietly: the build log is shown only
# when the build fails, its warnings always.
#
#   tools/build.sh BUILD_DIR [CMAKE_OPTION...]     (the options count only when configuring)
set -euo pipefail
build_dir=$1
shift
if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
log="$build_dir/last-build.log"
if ! cmake --build "$build_dir" -j "$(nproc)" >"$log" 2>&1; then
    cat "$log"
    echo "Build of $build_dir failed." >&2
    exit 1
fi
grep -E 'warning:' "$log" || true
