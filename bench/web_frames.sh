#!/usr/bin/env bash
# The browser build against the desktop build, side by side on this machine: the heaviest
# and an ordinary playing frame (median and 99th percentile, bench/frame_times.cpp), and the
# time from loading the page to the first title picture. Needs build/ (./test or
# `cmake --build build --target vorrakai_frame_times`) and build-web/ (./play --web).
#   bench/web_frames.sh [RUNS]    (3 runs of each by default)
# Each run prints the native lines, the browser's (also with Chromium slowing the processor
# four times over, as a phone's is: the "-slowed4x" lines), and the browser ÷ native ratio of
# each frame's median and 99th percentile. A run that fails is said, the next one goes on, and
# the exit status is 1. The page's server started here is stopped at the end, however the
# script ends (the browser ends with bench/web_frames.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bench/web_frames.sh [RUNS]" >&2
    exit 2
fi

scratch=$(mktemp -d)
server_pid=
cleanup() {
    if [[ -n $server_pid ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

VORRAKAI_SERVE_QUIET=1 node web/serve.mjs build-web 0 >"$scratch/address" &
server_pid=$!
for ((tries = 0; tries < 100; ++tries)); do
    [[ -s $scratch/address ]] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "The page's server did not start." >&2
        exit 1
    fi
    sleep 0.1
done
address=$(head -n 1 "$scratch/address")
if [[ -z $address ]]; then
    echo "The page's server gave no address." >&2
    exit 1
fi

# "<world> median_ms M p99_ms P frames N" lines of both: the browser's figures over the
# native ones, world by world.
ratios() {
    awk '
        FNR == NR && $2 == "median_ms" { median[$1] = $3; p99[$1] = $5; next }
        $2 == "median_ms" {
            world = $1
            sub(/-slowed4x$/, "", world)
            if ((world in median) && median[world] > 0 && p99[world] > 0)
                printf "ratio   %s median %.2f p99 %.2f\n", $1, $3 / median[world], $5 / p99[world]
        }' "$1" "$2"
}

status=0
for ((run = 1; run <= runs; ++run)); do
    echo "== run $run"
    if ! build/vorrakai_frame_times >"$scratch/native"; then
        echo "run $run: the native frames failed" >&2
        status=1
        continue
    fi
    sed 's/^/native  /' "$scratch/native"
    if ! node bench/web_frames.mjs build-web 1 "$address" >"$scratch/browser"; then
        sed 's/^/browser /' "$scratch/browser"
        echo "run $run: the browser's frames failed" >&2
        status=1
        continue
    fi
    sed 's/^/browser /' "$scratch/browser"
    ratios "$scratch/native" "$scratch/browser"
done
exit $status
