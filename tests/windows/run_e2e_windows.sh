#!/usr/bin/env bash
# End-to-end checks of the real vorrakai.exe under Wine on the test's own Xvfb, with the
# helpers of tests/e2e/run_e2e.sh (sourced): its window, its pictures and the files it
# writes. The game is copied into the scenario's working folder, since on Windows it keeps
# its files beside itself.
#
#   run_e2e_windows.sh VORRAKAI_EXE PICTURE_PROBE SCENARIO
set -euo pipefail
exe=$(realpath "$1") probe_tool=$(realpath "$2") windows_scenario=$3
# The scenarios move between folders: every tool by its full path.
if [[ -n ${VORRAKAI_REFERENCE_PICTURES:-} ]]; then
    VORRAKAI_REFERENCE_PICTURES=$(realpath "$VORRAKAI_REFERENCE_PICTURES")
    export VORRAKAI_REFERENCE_PICTURES
fi
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../tools/windows/wine_run.sh
# (The close-request tool is not used here.)
source "$here/../e2e/run_e2e.sh" "$exe" "$probe_tool" true "$windows_scenario"

cp "$exe" "$work/vorrakai.exe"
game_command=("$wine_run" "$work/vorrakai.exe")
video_driver=windows
# The game itself is no file of the game's.
files_in_work() { (cd "$work" && ls -A | grep -vx vorrakai.exe || true); }

# A high-score table in the game's format, from pairs of score and name: each score as four
# bytes, little-endian, then the name and CR LF.
table_bytes() {
    local bytes=""
    while (($# >= 2)); do
        bytes+="$(le32 "$1") "
        bytes+="$(printf '%s' "$2" | od -An -v -tu1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//') 13 10 "
        shift 2
    done
    echo "${bytes% }"
}
write_table() {
    local octal="" byte
    for byte in $(table_bytes "$@"); do octal+=$(printf '\\%03o' "$byte"); done
    printf "$octal" >"$work/highscores.dat"
}

# Ends the game with SIGTERM to Wine's process, and waits for it to go: ended, not frozen.
terminate_under_wine() {
    kill -TERM "$game_pid"
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game was still running 10 s after SIGTERM"
    local status=0
    wait "$game_pid" 2>/dev/null || status=$?
    game_pid=
    ((status != 0)) || fail "the game ended with status 0 after SIGTERM"
}

# The title on screen, Enter starts play, F2 writes an 800 × 600 PNG beside the game, and
# SIGTERM ends it with nothing else written.
scenario_title_play_screenshot_sigterm() {
    start_display
    start_game
    wait_for_picture "bright|100|200|100|400|45|the title \"Vorrakai\"" \
        "bright|50|300|200|200|45|the menu item \"Start\"" "bright|100|250|450|300|100|the high-score table"
    press Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    press F2
    wait_for_file 'screenshot-*.png' || fail "no screenshot appeared after F2"
    local name
    name=$(files_in_work)
    [[ $name =~ ^screenshot-[0-9]{14}\.png$ ]] || fail "bad screenshot name: $name"
    # Wait for the whole file: the game moves it into place once written.
    [[ $("$probe" "$work/$name") == "800 600" ]] || fail "the PNG does not decode as 800 x 600"
    wait_for_frames 2
    terminate_under_wine
    expect_only_files "$name"
}

# Options → Fire on Space → Save writes game.opt; a restart reads it back: Save again at
# once writes the same bytes, not the defaults.
scenario_rebind_save_restart() {
    start_display
    start_game
    press Down Return Down Return space Down Down Down Down Down Down Return
    expect_notice saved
    expect_options_file 0 32 160 38 40 37 39
    terminate_under_wine
    rm "$work/game.opt"
    write_options 0 32 160 38 40 37 39
    start_game
    press Down Return Down Down Down Down Down Down Down Return
    expect_notice saved
    expect_options_file 0 32 160 38 40 37 39
    expect_only_files game.opt
}

# A read-only game.opt is left as it is and the options screen says "Options not saved";
# a temporary file left by a save that was killed is cleared by the next save.
scenario_save_faults() {
    start_display
    write_options 0 65 160 38 40 37 39
    chmod a-w "$work/game.opt"
    keep_copies game.opt
    start_game
    press Down Return Down Return space Down Down Down Down Down Down Return
    expect_notice not-saved
    expect_unchanged game.opt
    terminate_under_wine
    chmod u+w "$work/game.opt"
    # What a kill in the middle of a save leaves: the temporary file, the old file whole.
    printf 'half' >"$work/.game.opt.tmp-AbC123"
    start_game
    press Down Return Down Return space Down Down Down Down Down Down Return
    expect_notice saved
    expect_options_file 0 32 160 38 40 37 39
    expect_only_files game.opt
}

# Three ships lost to the shield's heat end a game of 0 points, which enters a table whose
# last place holds less (-1): the name typed on the game-over screen, "zoe", goes into
# highscores.dat in capitals at that place, the places above it as they were.
scenario_overheated_game_enters_table() {
    start_display
    local -a table=(50 ADA 40 BOB 30 CY 20 DI -1 EVE)
    write_table "${table[@]}"
    start_game
    lose_every_ship
    # The game-over screen reads nothing for its first half second; the name after that.
    wait_for_frames 32
    press z o e Return
    wait_for_bright "the title \"Vorrakai\" after the name" 100 200 100 400 45
    table[8]=0 table[9]=ZOE
    local expected tries
    expected=$(table_bytes "${table[@]}")
    for ((tries = 0; tries < 100; tries++)); do
        [[ -f $work/highscores.dat && $(bytes_of "$work/highscores.dat") == "$expected" ]] && break
        sleep 0.1
    done
    [[ $(bytes_of "$work/highscores.dat") == "$expected" ]] ||
        fail "highscores.dat holds $(bytes_of "$work/highscores.dat"), expected $expected"
    terminate_under_wine
    # No temporary file of the save is left beside the table.
    [[ -z $(files_in_work | grep '^\.' || true) ]] || fail "a temporary file was left: $(files_in_work)"
}

if ! declare -F "scenario_$windows_scenario" >/dev/null; then
    echo "unknown scenario: $windows_scenario"
    exit 2
fi
scenario=$windows_scenario
started=$SECONDS
"scenario_$windows_scenario"
note "passed in $((SECONDS - started)) s"
