#!/usr/bin/env bash
# Configures a build directory and builds it, quietly: the build log is shown only when the
# build fails, its warnings always. It configures when the directory is new or when it was
# configured with other options than these, so ./play and ./test can share build/.
#
#   tools/build.sh BUILD_DIR [CMAKE_OPTION...]
#   VORRAKAI_BUILD_TARGET=vorrakai tools/build.sh build ...   (one target instead of all)
set -euo pipefail
build_dir=$1
shift
stamp="$build_dir/configured-with"
wanted="$*"
if [[ ! -f "$build_dir/CMakeCache.txt" || ! -f $stamp || $(<"$stamp") != "$wanted" ]]; then
    rm -f "$stamp"
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    printf '%s' "$wanted" >"$stamp"
fi
log="$build_dir/last-build.log"
target=()
[[ -n ${VORRAKAI_BUILD_TARGET:-} ]] && target=(--target "$VORRAKAI_BUILD_TARGET")
if ! cmake --build "$build_dir" -j "$(nproc)" "${target[@]}" >"$log" 2>&1; then
    cat "$log"
    echo "Build of $build_dir failed." >&2
    exit 1
fi
grep -E 'warning:' "$log" || true
