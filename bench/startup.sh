#!/usr/bin/env bash
# Start-up time of the real game under Xvfb: from starting the process to its first frame
# on screen (the first present, timed by a small preloaded probe). Prints each run and the
# median. Usage: bench/startup.sh [runs] (default 10). Needs Xvfb and a built game.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${VORRAKAI_BUILD_DIR:-$PWD/build}
game=$build/vorrakai
probe=$build/first_frame_probe.so
[[ -x $game && -f $probe ]] || { echo "build the game first (./test builds the probe too)" >&2; exit 1; }

work=$(mktemp -d)
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
export DISPLAY=:$display SDL_AUDIODRIVER=dummy
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT

times=()
for ((i = 1; i <= runs; i++)); do
    rm -f "$work/first-frame"
    start=$(date +%s%N)
    (cd "$work" && VORRAKAI_PROBE_OUT="$work/first-frame" LD_PRELOAD="$probe" exec "$game") &
    pid=$!
    for ((wait = 0; wait < 500; wait++)); do
        [[ -s "$work/first-frame" ]] && break
        sleep 0.01
    done
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    [[ -s "$work/first-frame" ]] || { echo "run $i: no frame within 5 s" >&2; exit 1; }
    ms=$(( ($(cat "$work/first-frame") - start) / 1000000 ))
    times+=("$ms")
    echo "run $i: ${ms} ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median: ${sorted[$(( runs / 2 ))]} ms, fastest ${sorted[0]} ms, slowest ${sorted[$(( runs - 1 ))]} ms"
