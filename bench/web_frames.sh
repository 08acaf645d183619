#!/usr/bin/env bash
# The browser build against the desktop build, side by side on this machine: the heaviest
# and an ordinary playing frame (median and 99th percentile, bench/frame_times.cpp), and the
# time from loading the page to the first title picture. Needs build/ (./test or
# `cmake --build build --target vorrakai_frame_times`) and build-web/ (./play --web).
#   bench/web_frames.sh [RUNS]    (3 runs of each by default)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
for ((run = 1; run <= runs; ++run)); do
    echo "== run $run"
    build/vorrakai_frame_times | sed 's/^/native  /'
    node bench/web_frames.mjs build-web 1 | sed 's/^/browser /'
done
