#!/usr/bin/env bash
# Instructions per playing frame, counted by valgrind's callgrind: the heaviest frame of
# play (10,000 sparks, 60 rocks, 5 saucers, 30 missiles) and an ordinary one (40 rocks, a
# saucer, a burst), each drawn on a world built afresh from a fixed seed. An instruction
# count does not move with the machine's load the way a time does, so it can hold the line
# in every ./test: this fails when a count rises more than 10 % above the baseline in
# bench/frame_instructions.txt, and prints the figures either way.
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

# Instructions per frame of one scene: callgrind counts only inside the measured frames (the
# program switches it on and off around them), so the total over the run divided by the
# frames is the figure.
count_per_frame() {
    local scene=$1 out=$scratch/callgrind.$1 total
    if ! (cd "$scratch" && valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
        --callgrind-out-file="$out" "$program" "$scene" "$frames") >"$scratch/$scene.log" 2>&1; then
        cat "$scratch/$scene.log" >&2
        echo "FAIL: $program $scene did not run under valgrind" >&2
        exit 1
    fi
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out")
    [[ -n $total ]] || total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out")
    [[ -n $total && $total -gt 0 ]] || {
        echo "FAIL: no instruction count in $out" >&2
        exit 1
    }
    echo $((total / frames))
}

declare -A counted
for scene in stress ordinary; do counted[$scene]=$(count_per_frame "$scene"); done

if ((renew)); then
    {
        grep '^#' "$baseline"
        for scene in stress ordinary; do echo "$scene ${counted[$scene]}"; done
    } >"$scratch/baseline"
    cp "$scratch/baseline" "$baseline"
    for scene in stress ordinary; do echo "$scene: ${counted[$scene]} instructions per frame (the new baseline)"; done
    exit 0
fi

status=0
for scene in stress ordinary; do
    expected=$(awk -v scene="$scene" '$1 == scene { print $2 }' "$baseline")
    if [[ -z $expected ]]; then
        echo "FAIL: $baseline has no figure for $scene"
        status=1
        continue
    fi
    change=$(awk -v now="${counted[$scene]}" -v then="$expected" 'BEGIN { printf "%+.1f", (now - then) * 100 / then }')
    echo "$scene: ${counted[$scene]} instructions per frame, baseline $expected ($change %)"
    if ((counted[$scene] * 100 > expected * (100 + allowed_rise_percent))); then
        echo "FAIL: the $scene frame costs more than $allowed_rise_percent % above its baseline"
        status=1
    elif ((counted[$scene] * 100 < expected * (100 - allowed_rise_percent))); then
        echo "  well below the baseline: bench/frame_instructions.sh --renew holds on to the gain"
    fi
done
exit $status
