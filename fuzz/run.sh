#!/usr/bin/env bash
# Runs the fuzz targets, each for a bounded time, and tells how many inputs each tried.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     e.g.  fuzz/run.sh 600   or   fuzz/run.sh 60 picture
#
# Builds the fuzz build directory first (clang, -DVORRAKAI_FUZZ=ON; VORRAKAI_FUZZ_BUILD_DIR
# chooses it, build-fuzz by default). New inputs that reach new code are kept in
# <build>/fuzz-corpus/<target> for the next run; the committed seeds in fuzz/corpus/ are
# only read. An input that crashes is saved as <build>/fuzz-crashes/<target>-crash-*; each
# run's log and its one-line summary go to <build>/fuzz-logs/.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir"
build_dir=${VORRAKAI_FUZZ_BUILD_DIR:-$source_dir/build-fuzz}

build=1
if [[ ${1:-} == --no-build ]]; then
    build=0
    shift
fi
seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(options_file high_score_file picture sound font)

if ((build)); then
    bash "$source_dir/tools/build.sh" "$build_dir" -DVORRAKAI_FUZZ=ON -DVORRAKAI_TESTS=OFF -DVORRAKAI_BENCH=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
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
    if "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 -print_final_stats=1 \
        -artifact_prefix="$build_dir/fuzz-crashes/$target-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${executions:-?} inputs in ${seconds} s, corpus $(ls "$corpus" | wc -l) files, no failure" |
            tee "$summary"
    else
        echo "fuzz $target: FAILED (the input is saved under $build_dir/fuzz-crashes/)" | tee "$summary"
        tail -n 60 "$log"
        status=1
    fi
done
exit $status
