#!/usr/bin/env bash
# --verify-replay as a player or a script runs it: exit 0 and "the same" for the games
# recorded with the game, 1 for a file whose recorded score its game does not reach, and
# 2 with one line on stderr for anything that is not a replay to play (cut, foreign, a
# folder, a device, a huge file, nothing at all, a game of older rules), never a crash or a
# hang; with --format json, one JSON object on stdout saying the same.
#
#   tests/replay_cli_test.sh GAME SOURCE_DIR
set -uo pipefail
game=$(realpath "$1")
fixtures=$2/tests/replays
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# Runs --verify-replay on $1 and checks the exit status against $2.
expect_status() {
    local file=$1 want=$2 status=0
    timeout -s KILL 60 "$game" --verify-replay "$file" >"$scratch/out" 2>"$scratch/err" || status=$?
    if ((status != want)); then
        fail "$file: exit $status, not $want; out: $(cat "$scratch/out"); err: $(cat "$scratch/err")"
        return
    fi
    case $want in
        0) grep -q ': the same$' "$scratch/out" || fail "$file: no 'the same' in: $(cat "$scratch/out")" ;;
        1) grep -q ': different$' "$scratch/out" || fail "$file: no 'different' in: $(cat "$scratch/out")" ;;
        2)
            [[ $(wc -l <"$scratch/err") == 1 ]] || fail "$file: not one line on stderr: $(cat "$scratch/err")"
            grep -q "^vorrakai: $file: " "$scratch/err" || fail "$file: the line does not name the file: $(cat "$scratch/err")"
            [[ ! -s $scratch/out ]] || fail "$file: something on stdout: $(cat "$scratch/out")"
            ;;
    esac
    echo "ok: $file -> $status: $(cat "$scratch/out" "$scratch/err" | head -n 1)"
}

expect_status "$fixtures/keyboard.replay" 0
expect_status "$fixtures/pad.replay" 0
expect_status "$fixtures/bot.replay" 0
expect_status "$fixtures/wrong-score.replay" 1
grep -q '^the game first differs from the recording at frame [0-9]*: the score is ' "$scratch/out" ||
    fail "the wrong score is not named: $(cat "$scratch/out")"
expect_status "$fixtures/options-twice-old-rules.replay" 2
grep -q 'recorded by an older version of the rules' "$scratch/err" ||
    fail "a replay of the old rules is not said to be one: $(cat "$scratch/err")"

# The same answers as one JSON object, for programs (the score server reads these).
expect_json() {
    local file=$1 want=$2 status=0
    shift 2
    timeout -s KILL 60 "$game" --verify-replay "$file" --format json >"$scratch/out" 2>"$scratch/err" || status=$?
    ((status == want)) || fail "$file, json: exit $status, not $want; out: $(cat "$scratch/out")"
    [[ $(wc -l <"$scratch/out") == 1 ]] || fail "$file, json: not one line: $(cat "$scratch/out")"
    local field
    for field in "$@"; do
        grep -qF -- "$field" "$scratch/out" || fail "$file, json: no $field in: $(cat "$scratch/out")"
    done
    echo "ok: $file --format json -> $status: $(cat "$scratch/out")"
}
expect_json "$fixtures/pad.replay" 0 '"verdict":"same"' '"score":114' '"frames":3535' '"firstDifferingFrame":null' \
    '"recorded":{"score":114' '"verifierVersion":"'
expect_json "$fixtures/wrong-score.replay" 1 '"verdict":"different"' '"recorded":{"score":59' '"firstDifferingFrame":'
expect_json "$fixtures/options-twice-old-rules.replay" 2 '"verdict":"unreadable"' 'older version of the rules'
expect_json /dev/null 2 '"verdict":"unreadable"'

head -c 200 "$fixtures/keyboard.replay" >"$scratch/cut.replay"
expect_status "$scratch/cut.replay" 2
cp "$fixtures/keyboard.replay" "$scratch/damaged.replay"
printf 'X' | dd of="$scratch/damaged.replay" bs=1 seek=500 conv=notrunc status=none
expect_status "$scratch/damaged.replay" 2
printf 'not a replay at all\n' >"$scratch/foreign.replay"
expect_status "$scratch/foreign.replay" 2
: >"$scratch/empty.replay"
expect_status "$scratch/empty.replay" 2
mkdir "$scratch/folder.replay"
expect_status "$scratch/folder.replay" 2
expect_status /dev/zero 2
truncate -s 100M "$scratch/huge.replay"
expect_status "$scratch/huge.replay" 2
expect_status "$scratch/missing.replay" 2

# Checking a replay writes nothing where it runs.
(cd "$scratch" && mkdir quiet && cd quiet && "$game" --verify-replay "$fixtures/pad.replay" >/dev/null) ||
    fail "--verify-replay failed in an empty folder"
[[ -z $(ls -A "$scratch/quiet") ]] || fail "--verify-replay wrote files: $(ls -A "$scratch/quiet")"

exit $failed
