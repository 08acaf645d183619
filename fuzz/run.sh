#!/usr/bin/env bash
# Runs the fuzz targets, each for a bounded time or number of inputs, and tells how many
# inputs each tried and how fast.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     e.g.  fuzz/run.sh 600   or   fuzz/run.sh 60 picture
#   fuzz/run.sh --runs COUNT [TARGET...]  e.g.  fuzz/run.sh --runs 1000000
#
# Builds the fuzz build directory first (the preset fuzz: clang, -DVORRAKAI_FUZZ=ON;
# VORRAKAI_FUZZ_BUILD_DIR chooses it, build-fuzz by default). New inputs that reach new
# code are kept in <build>/fuzz-corpus/<target> for the next run; the committed seeds in
# fuzz/corpus/ are only read. An input that crashes is saved as
# <build>/fuzz-crashes/<target>-crash-*; each run's log and its one-line summary go to
# <build>/fuzz-logs/.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir"
build_dir=${VORRAKAI_FUZZ_BUILD_DIR:-$source_dir/build-fuzz}

build=1
if [[ ${1:-} == --no-build ]]; then
    build=0
    shift
fi
if [[ ${1:-} == --runs ]]; then
    runs=${2:?--runs needs a count}
    shift 2
    limit=(-runs="$runs")
    span="$runs inputs"
else
    seconds=${1:-600}
    shift || true
    limit=(-max_total_time="$seconds")
    span="$seconds s"
fi
targets=("$@")
((${#targets[@]})) || targets=(options_file high_score_file sound_settings replay_file picture sound font)

if ((build)); then
    bash "$source_dir/tools/build.sh" fuzz "$build_dir"
fi

# No sound device or window is needed; the targets never open one.
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

status=0
for target in "${targets[@]}"; do
    fuzzer=$build_dir/fuzz_$target
    [[ -x $fuzzer ]] || { echo "fuzz $target: $fuzzer is not built"; status=1; continue; }
    corpus=$build_dir/fuzz-corpus/$target
    mkdir -p "$corpus" "$build_dir/fuzz-crashes" "$build_dir/fuzz-logs"
    seeds=("$source_dir/fuzz/corpus/$target")
    [[ -d $build_dir/fuzz-seeds/$target ]] && seeds+=("$build_dir/fuzz-seeds/$target")
    log=$build_dir/fuzz-logs/$target.log
    summary=$build_dir/fuzz-logs/$target.summary
    started=$SECONDS
    if "$fuzzer" "${limit[@]}" -rss_limit_mb=2048 -timeout=60 -print_final_stats=1 \
        -artifact_prefix="$build_dir/fuzz-crashes/$target-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        elapsed=$((SECONDS - started))
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        printf 'fuzz %s: %s inputs (%s asked) in %s s, %s a second, corpus %s files, no failure\n' \
            "$target" "${executions:-?}" "$span" "$elapsed" "${rate:-?}" "$(ls "$corpus" | wc -l)" | tee "$summary"
    else
        echo "fuzz $target: FAILED (the input is saved under $build_dir/fuzz-crashes/)" | tee "$summary"
        tail -n 60 "$log"
        status=1
    fi
done
exit $status
