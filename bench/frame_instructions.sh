#!/usr/bin/env bash
# Instructions per playing frame, counted by valgrind's callgrind: the heaviest frame of
# play (10,000 sparks, 60 rocks, 5 saucers, 30 missiles) and an ordinary one (40 rocks, a
# saucer, a burst), each drawn on a world built afresh from a fixed seed. An instruction
# count does not move with the machine's load the way a time does, so it can hold the line
# in every ./test: this fails when a count rises more than 10 % above the baseline in
# bench/frame_instructions.txt, and prints the figures either way.
#
# The count depends on the canvas's raster path, which depends on the processor: each
# scene is counted with the best path this processor has (AVX2 where it has it) and, where
# that is not SSE2, with SSE2 too (every x86-64 processor's, and the closest to the
# browser's), each against its own baseline line.
#
#   bench/frame_instructions.sh [PROGRAM]          compare with the baseline (ctest: perf)
#   bench/frame_instructions.sh --renew [PROGRAM]  write this build's figures as the baseline
#
# PROGRAM is the counting program, build/vorrakai_frame_instructions by default
# (VORRAKAI_BUILD_DIR chooses another build/). Renew the baseline deliberately, in a
# RelWithDebInfo build such as ./test makes: when a change is worth what it costs, or to
# hold on to a gain; commit bench/frame_instructions.txt with the reason.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
renew=0
if [[ ${1:-} == --renew ]]; then
    renew=1
    shift
fi
program=${1:-${VORRAKAI_BUILD_DIR:-$source_dir/build}/vorrakai_frame_instructions}
baseline=$source_dir/bench/frame_instructions.txt
# Every frame of a scene is the same work, so a few are enough; more would only take longer.
frames=5
allowed_rise_percent=10

if ! command -v valgrind >/dev/null || [[ ! -x $program ]]; then
    echo "SKIP: valgrind or $program is missing (tools/setup.sh installs valgrind)"
    exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorrakai-frame-instructions-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

# Instructions per frame of one scene drawn by a raster path (the best when none is named):
# callgrind counts only inside the measured frames (the program switches it on and off
# around them), so the total over the run divided by the frames is the figure. Prints the
# path and the figure; prints nothing when this processor lacks the path named.
count_per_frame() {
    local scene=$1 path=${2:-} out=$scratch/callgrind.$1.${2:-best} log total status=0
    log=$scratch/$scene.${path:-best}.log
    (cd "$scratch" && valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
        --callgrind-out-file="$out" "$program" "$scene" "$frames" $path) >"$log" 2>&1 || status=$?
    if ((status == 3)) && [[ -n $path ]]; then
        return 0
    elif ((status != 0)); then
        cat "$log" >&2
        echo "FAIL: $program $scene $path did not run under valgrind" >&2
        exit 1
    fi
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out")
    [[ -n $total ]] || total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out")
    [[ -n $total && $total -gt 0 ]] || {
        echo "FAIL: no instruction count in $out" >&2
        exit 1
    }
    drawn_by=$(sed -n 's/.*, drawn by \([a-z0-9]*\)$/\1/p' "$log")
    [[ -n $drawn_by ]] || {
        echo "FAIL: $program did not say which raster path drew the $scene frames" >&2
        exit 1
    }
    echo "$drawn_by $((total / frames))"
}

# "scene path" -> instructions per frame, in the order counted.
declare -A counted
order=()
for scene in stress ordinary; do
    result=$(count_per_frame "$scene")
    read -r path count <<<"$result"
    counted["$scene $path"]=$count
    order+=("$scene $path")
    if [[ $path != sse2 ]]; then
        result=$(count_per_frame "$scene" sse2)
        if [[ -n $result ]]; then
            read -r path count <<<"$result"
            counted["$scene $path"]=$count
            order+=("$scene $path")
        fi
    fi
done

if ((renew)); then
    {
        grep '^#' "$baseline"
        for key in "${order[@]}"; do echo "$key ${counted[$key]}"; done
        # A path this processor lacks keeps the figure another machine counted.
        grep -v '^#' "$baseline" | while read -r scene path count; do
            [[ -z $count || -n ${counted["$scene $path"]+set} ]] || echo "$scene $path $count"
        done
    } >"$scratch/baseline"
    cp "$scratch/baseline" "$baseline"
    for key in "${order[@]}"; do
        read -r scene path <<<"$key"
        echo "$scene ($path): ${counted[$key]} instructions per frame (the new baseline)"
    done
    exit 0
fi

status=0
for key in "${order[@]}"; do
    read -r scene path <<<"$key"
    expected=$(awk -v scene="$scene" -v path="$path" '$1 == scene && $2 == path { print $3 }' "$baseline")
    if [[ -z $expected ]]; then
        echo "$scene ($path): ${counted[$key]} instructions per frame"
        echo "FAIL: $baseline has no figure for $scene drawn by $path"
        status=1
        continue
    fi
    change=$(awk -v now="${counted[$key]}" -v then="$expected" 'BEGIN { printf "%+.1f", (now - then) * 100 / then }')
    echo "$scene ($path): ${counted[$key]} instructions per frame, baseline $expected ($change %)"
    if ((counted[$key] * 100 > expected * (100 + allowed_rise_percent))); then
        echo "FAIL: the $scene frame drawn by $path costs more than $allowed_rise_percent % above its baseline"
        status=1
    elif ((counted[$key] * 100 < expected * (100 - allowed_rise_percent))); then
        echo "  well below the baseline: bench/frame_instructions.sh --renew holds on to the gain"
    fi
done
exit $status
