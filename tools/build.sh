#!/usr/bin/env bash
# Configures a build directory from one of the presets in CMakePresets.json and builds it,
# quietly: the logs are shown only when configuring or building fails, warnings always
# (CMake's own go to standard error). The preset holds the folder's settings; configuring
# again with an unchanged preset changes no file, so an unchanged tree builds nothing.
#
#   tools/build.sh [--keep-settings] PRESET BUILD_DIR
#       PRESET           default, game, asan or fuzz (CMakePresets.json)
#       BUILD_DIR        the folder (the scripts' choice, the preset's own by default)
#       --keep-settings  a folder that is already configured is built as it is, whatever
#                        preset set it up: ./play builds the game in the build/ that ./test
#                        set up, without taking its tests away
#   VORRAKAI_BUILD_TARGET=vorrakai tools/build.sh ...   (one target instead of all)
set -euo pipefail
keep_settings=0
if [[ ${1:-} == --keep-settings ]]; then
    keep_settings=1
    shift
fi
preset=${1:?usage: tools/build.sh [--keep-settings] PRESET BUILD_DIR}
build_dir=${2:?usage: tools/build.sh [--keep-settings] PRESET BUILD_DIR}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)

if ((!keep_settings)) || [[ ! -f $build_dir/CMakeCache.txt ]]; then
    log="$build_dir/last-configure.log"
    if ! (cd "$source_dir" && cmake --preset "$preset" -B "$build_dir") >"$log"; then
        cat "$log"
        echo "Configuring $build_dir (preset $preset) failed." >&2
        exit 1
    fi
fi

log="$build_dir/last-build.log"
target=()
# Several targets are named with spaces between them.
[[ -n ${VORRAKAI_BUILD_TARGET:-} ]] && read -ra target <<<"--target $VORRAKAI_BUILD_TARGET"
if ! cmake --build "$build_dir" -j "$(nproc)" "${target[@]}" >"$log" 2>&1; then
    cat "$log"
    echo "Build of $build_dir failed." >&2
    exit 1
fi
grep -E 'warning:' "$log" || true
