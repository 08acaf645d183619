#!/usr/bin/env bash
# Fails when a C or C++ file of the game is not laid out as .clang-format says; prints the
# places. `clang-format -i FILE` puts a file right.
#
#   tools/check_format.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
mapfile -t files < <(find platform state playfield records shell server tests bench fuzz tools \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Not laid out as .clang-format says: see above (clang-format -i puts a file right)." >&2
    exit 1
fi
echo "${#files[@]} files laid out as .clang-format says."
