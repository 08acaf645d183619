#!/usr/bin/env bash
# The same game on every build: the recorded fixtures checked by the game built four ways,
# which must all play them to the same end (exit 0, every state checksum) and say so in the
# same words, byte for byte:
#   - build/ as the player gets it (gcc, Debian's flags);
#   - build-o3/: -O3 -march=native, where the processor has fused multiply-adds;
#   - build-clang/: the other compiler Debian has;
#   - the browser's compiler and C library: emscripten's build of the verifier, run by node
#     (build-web/verify/, made with the page by tools/web/build.sh);
#   - Windows: MinGW-w64's compiler and Microsoft's C library, vorrakai.exe under Wine
#     (build-windows/, made by tools/windows/build.sh).
# Each also prints the hash of the game's trigonometry over fixed inputs, which must be the
# one pinned in tests/trig_probe.h. The two extra native builds are the game alone, built
# once and then only again when the code changes.
#
#   tools/cross_check.sh [BUILD_DIR] [WEB_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir"
build_dir=${1:-${VORRAKAI_BUILD_DIR:-build}}
web_build_dir=${2:-${VORRAKAI_WEB_BUILD_DIR:-build-web}}
windows_build_dir=${3:-${VORRAKAI_WINDOWS_BUILD_DIR:-build-windows}}
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

for preset in o3-native clang; do
    folder=build-${preset%-native}
    VORRAKAI_BUILD_TARGET="vorrakai vorrakai_trig_probe" bash tools/build.sh "$preset" "$folder"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorrakai-cross-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fixtures=(keyboard pad bot)
failed=0

# check NAME GAME... TRIG_PROBE...: the fixtures and the probe under one build.
check() {
    local name=$1 game=$2 probe=$3 launcher=${4:-}
    local fixture status line
    line=$($launcher $probe 2>&1) && status=0 || status=$?
    echo "$name: trigonometry $line"
    ((status == 0)) || { echo "FAIL: $name computes other bits of the rules' trigonometry" >&2; failed=1; }
    for fixture in "${fixtures[@]}"; do
        status=0
        (cd "$scratch" && $launcher $game --verify-replay "$source_dir/tests/replays/$fixture.replay" --format json) \
            >"$scratch/$name-$fixture.json" 2>"$scratch/$name-$fixture.err" || status=$?
        if ((status != 0)); then
            echo "FAIL: $name: $fixture.replay exits $status: $(cat "$scratch/$name-$fixture.json" "$scratch/$name-$fixture.err")" >&2
            failed=1
        fi
    done
}

build_dir=$(cd "$build_dir" && pwd)
check native "$build_dir/vorrakai" "$build_dir/vorrakai_trig_probe"
check o3-native "$source_dir/build-o3/vorrakai" "$source_dir/build-o3/vorrakai_trig_probe"
check clang "$source_dir/build-clang/vorrakai" "$source_dir/build-clang/vorrakai_trig_probe"
if [[ -f $web_build_dir/verify/vorrakai_verify.js ]]; then
    web_build_dir=$(cd "$web_build_dir" && pwd)
    check browser "$web_build_dir/verify/vorrakai_verify.js" "$web_build_dir/verify/vorrakai_trig_probe.js" node
else
    echo "FAIL: no browser build of the verifier in $web_build_dir/verify (tools/web/build.sh makes it)" >&2
    failed=1
fi
if [[ -f $windows_build_dir/vorrakai.exe ]]; then
    windows_build_dir=$(cd "$windows_build_dir" && pwd)
    check windows "$windows_build_dir/vorrakai.exe" "$windows_build_dir/vorrakai_trig_probe.exe" \
        "$source_dir/tools/windows/wine_test.sh"
    # Windows ends the lines a program prints with CR LF; the words are what must agree.
    for fixture in "${fixtures[@]}"; do
        if [[ -f $scratch/windows-$fixture.json ]]; then sed -i 's/\r$//' "$scratch/windows-$fixture.json"; fi
    done
else
    echo "FAIL: no Windows build of the game in $windows_build_dir (tools/windows/build.sh makes it)" >&2
    failed=1
fi

# Every build's answer, word for word the same as the player's build's.
for fixture in "${fixtures[@]}"; do
    echo "$fixture.replay: $(cat "$scratch/native-$fixture.json")"
    for name in o3-native clang browser windows; do
        [[ -f $scratch/$name-$fixture.json ]] || continue
        if ! cmp -s "$scratch/native-$fixture.json" "$scratch/$name-$fixture.json"; then
            echo "FAIL: $name answers otherwise for $fixture.replay: $(cat "$scratch/$name-$fixture.json")" >&2
            failed=1
        fi
    done
done
((failed == 0)) && echo "The fixtures play to the same end on every build."
exit $failed
