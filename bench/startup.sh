#!/usr/bin/env bash
# Start-up time of the real game under Xvfb: from starting the process to the first frame on
# screen (the first time the window shows anything but black). Prints one line per run and
# the median. Usage: bench/startup.sh [runs] (default 10). Needs Xvfb, xdotool, xwd.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
game=${VORRAKAI_GAME:-$PWD/build/vorrakai}
[[ -x $game ]] || { echo "build the game first (./play or ./test)" >&2; exit 1; }

exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
read -r display <&3
export DISPLAY=:$display
work=$(mktemp -d)
trap 'kill "$(pgrep -f "Xvfb -displayfd" | head -1)" 2>/dev/null; rm -rf "$work"' EXIT

times=()
for ((i = 1; i <= runs; i++)); do
    start=$(date +%s%N)
    (cd "$work" && SDL_AUDIODRIVER=dummy exec "$game") &
    pid=$!
    shown=""
    while [[ -z $shown ]]; do
        window=$(xdotool search --name '^Vorrakai$' 2>/dev/null | head -1 || true)
        if [[ -n $window ]] && (( $(xwd -silent -id "$window" 2>/dev/null | tail -c 1920000 | tr -d '\0' | wc -c) > 0 )); then
            shown=$(date +%s%N)
        fi
    done
    kill "$pid"; wait "$pid" 2>/dev/null || true
    ms=$(( (shown - start) / 1000000 ))
    times+=("$ms")
    echo "run $i: ${ms} ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median: ${sorted[$(( runs / 2 ))]} ms (the polling adds a few ms)"
