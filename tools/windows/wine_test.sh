#!/usr/bin/env bash
# Runs a test program of the Windows build under Wine (tools/windows/wine_run.sh): what
# ctest and the test discovery call for every test program of build-windows/
# (CMAKE_CROSSCOMPILING_EMULATOR), and the check that the replays verify the same under Wine
# (tools/cross_check.sh). Now and then, on a busy machine, Wine ends a program
# before any of it has run: a failure within moments, without a word, where a test program
# always says something first. Such a start is made again, twice at most, and said on
# stderr; a program that ran (said anything at all, or succeeded) is never run again.
#
#   tools/windows/wine_test.sh PROGRAM.exe [ARGUMENTS...]
set -uo pipefail
wine_run=$(dirname "$0")/wine_run.sh
output=$(mktemp) errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2 3; do
    "$wine_run" "$@" >"$output" 2>"$errors"
    status=$?
    if ((status == 0 || attempt == 3)) || [[ -s $output || -s $errors ]]; then
        cat "$output"
        cat "$errors" >&2
        exit "$status"
    fi
    echo "wine_test.sh: Wine ended $(basename "$1") at once with status $status and nothing said; starting it again" >&2
done
