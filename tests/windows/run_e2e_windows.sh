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
for tool in VORRAKAI_REFERENCE_PICTURES VORRAKAI_SCORES_SERVER VORRAKAI_VERIFIER; do
    if [[ -n ${!tool:-} ]]; then
        printf -v "$tool" '%s' "$(realpath -m "${!tool}")"
        export "$tool"
    fi
done
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../tools/windows/wine_run.sh
# (The close-request tool is not used here.)
source "$here/../e2e/run_e2e.sh" "$exe" "$probe_tool" true "$windows_scenario"

# A Wine server still up for programs that ran without a display (the unit tests just
# before) keeps their desktop, where no window of the game can go ("Couldn't create window"):
# it ends by itself moments after its last program, and the scenario waits for that.
WINEPREFIX=${VORRAKAI_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vorrakai-wine-prefix} timeout 30 wineserver -w \
    2>/dev/null || true

cp "$exe" "$work/vorrakai.exe"
game_command=("$wine_run" "$work/vorrakai.exe")
video_driver=windows
# The score server is a program of this system, so it plays games again with the native
# game (VORRAKAI_VERIFIER), which must bring a game recorded on Windows to the same end.
scores_verifier=${VORRAKAI_VERIFIER:-}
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
    wait_for_game_end 10 SIGTERM
    ((game_status != 0)) || fail "the game ended with status 0 after SIGTERM"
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
    rebind_fire_to_space_and_save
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
    rebind_fire_to_space_and_save
    expect_notice not-saved
    expect_unchanged game.opt
    terminate_under_wine
    chmod u+w "$work/game.opt"
    # What a kill in the middle of a save leaves: the temporary file, the old file whole.
    printf 'half' >"$work/.game.opt.tmp-AbC123"
    start_game
    rebind_fire_to_space_and_save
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

# Kills as the options are saved, by Wine's taskkill /F and by SIGKILL to Wine's process,
# the moment Save is pressed: whenever the kill lands, game.opt is the old file or the new
# one, whole, and once the game is started again and saves, no temporary file is left.
# (Nothing lets the test stop the game at a given step of its save, so each kill lands
# where it lands: the rounds spread them over the save and the frames around it.)
scenario_kills_at_a_save() {
    start_display
    local old new round shown
    for round in 1 2 3 4 5 6; do
        write_options 0 65 160 38 40 37 39
        old=$(bytes_of "$work/game.opt")
        start_game
        press Down Return Down Return space Down Down Down Down Down Down
        xdotool key Return
        # A little later in each round, from at once to a few frames after the save.
        ((round > 2)) && sleep "0.0$((round * 2))"
        if ((round % 2)); then
            "$wine_run" taskkill.exe /F /IM vorrakai.exe >>"$scratch/taskkill.log" 2>&1 || true
        else
            kill -KILL "$game_pid"
        fi
        wait_for_game_end 10 "the kill (round $round)"
        shown=$(bytes_of "$work/game.opt")
        new=$(le32 0) new+=" $(le32 32) $(le32 160) $(le32 38) $(le32 40) $(le32 37) $(le32 39)"
        [[ $shown == "$old" || $shown == "$new" ]] ||
            fail "after the kill of round $round game.opt holds $shown: neither the old file nor the new one"
        note "round $round: game.opt is the $([[ $shown == "$old" ]] && echo old || echo new) file; left: $(files_in_work | tr '\n' ' ')"
    done
    start_game
    rebind_fire_to_space_and_save
    expect_notice saved
    expect_options_file 0 32 160 38 40 37 39
    terminate_under_wine
    expect_only_files game.opt
}

# Folders the player may not write, with the game run as an ordinary user (root writes
# anywhere) with a Wine prefix and a home of that user's. The game's own folder first: its
# files go to the player's data folder (%APPDATA%\Vorrakai) instead. Then that one too: the
# game plays on, says on the options screen and on stderr that it could not save, and
# leaves no file in either, not even a temporary one.
player_id=65534
player_home=
stop_player_wine() {
    [[ -n $player_home ]] || return 0
    setpriv --reuid=$player_id --regid=$player_id --clear-groups \
        env HOME="$player_home" WINEPREFIX="$player_home/prefix" wineserver -k 2>/dev/null || true
    rm -rf "$player_home"
    player_home=
}
scenario_unwritable_folders_as_player() {
    trap 'stop_player_wine; cleanup' EXIT
    command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed"; exit 77; }
    player_home=$(mktemp -d "${TMPDIR:-/tmp}/vorrakai-player-XXXXXX")
    chmod 755 "$player_home"
    chown "$player_id:$player_id" "$player_home"
    # The game's folder stays root's: the player may read and enter it, and write nothing.
    chmod 755 "$work"
    # The script that starts Wine, copied where the player may read it: the source folder
    # may be a clone in a folder private to whoever made it.
    install -m 755 "$wine_run" "$player_home/wine_run.sh"
    local wine_run=$player_home/wine_run.sh
    local as_player=(setpriv --reuid=$player_id --regid=$player_id --clear-groups
        env HOME="$player_home" XDG_CACHE_HOME="$player_home/.cache" VORRAKAI_WINE_PREFIX="$player_home/prefix")
    # The player's prefix, made before the game starts (Wine takes a while at its first
    # start); its server and desktop began with no display, and go before the game starts.
    timeout 300 "${as_player[@]}" "$wine_run" cmd.exe /c exit >"$scratch/prefix.log" 2>&1 ||
        fail "no Wine prefix could be made for the player: $(cat "$scratch/prefix.log")"
    [[ $(stat -c %u "$player_home/prefix") == "$player_id" ]] || fail "the player's prefix is not the player's"
    "${as_player[@]}" WINEPREFIX="$player_home/prefix" wineserver -k 2>/dev/null || true
    "${as_player[@]}" WINEPREFIX="$player_home/prefix" wineserver -w 2>/dev/null || true
    start_display
    game_command=("${as_player[@]}" "$wine_run" "$work/vorrakai.exe")

    start_game
    rebind_fire_to_space_and_save
    expect_notice saved
    terminate_under_wine
    local data
    data=$(find "$player_home/prefix/drive_c/users" -path '*/Vorrakai/game.opt' | head -n 1)
    [[ -n $data ]] || fail "game.opt was saved nowhere in the player's data folder"
    data=$(dirname "$data")
    [[ -z $(files_in_work) ]] || fail "files were left in the game's folder: $(files_in_work)"

    # The data folder taken from the player too.
    rm -f "$data"/*
    chown root:root "$data"
    chmod 755 "$data"
    start_game
    rebind_fire_to_space_and_save
    expect_notice not-saved
    press Escape Up Return  # the title's highlight is still on Options
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    press F2
    wait_for_frames 2
    expect_running
    terminate_under_wine
    grep -q 'game.opt' "$scratch/game.log" || fail "the game did not say that game.opt could not be saved"
    grep -q 'screenshot' "$scratch/game.log" || fail "the game did not say that the screenshot could not be saved"
    [[ -z $(files_in_work) ]] || fail "files were left in the game's folder: $(files_in_work)"
    [[ -z $(ls -A "$data") ]] || fail "files were left in the data folder: $(ls -A "$data")"
    stop_player_wine
}

# Ctrl+C in the console the game was started from ends it through its own way out. Under
# Wine a program started from cmd shares cmd's console, and SIGINT to its process is that
# console's Ctrl+C. The game is in play when it comes; its exit status, as cmd tells it, is
# 130, which only the game's way out gives (128 + SIGINT: a kill, or Wine ending it without
# the game, gives none such), and nothing is left behind in its folder.
scenario_ctrl_c_in_its_console() {
    start_display
    game_command=("$wine_run" cmd.exe /v:on /c 'vorrakai.exe & echo the game ended with status !errorlevel!')
    start_game
    press Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    # The game's own process: the one of that name working in this scenario's folder.
    local game="" candidate
    for candidate in $(pgrep -x vorrakai.exe || true); do
        [[ $(readlink "/proc/$candidate/cwd" 2>/dev/null) == "$work" ]] && game=$candidate
    done
    [[ -n $game ]] || fail "no process of the game's works in $work"
    kill -INT "$game"
    wait_for_game_end 15 "Ctrl+C"
    grep -q 'the game ended with status 130' "$scratch/game.log" ||
        fail "the game did not end through its own way out after Ctrl+C: $(tail -n 5 "$scratch/game.log")"
    expect_only_files
}

# The world's table from Windows: the game lost under Wine goes to the real score server
# (VORRAKAI_SCORES_SERVER, the native build's), which plays it again and lists it, and the
# title shows the world's table with it: the Linux scenario as it is (run_e2e.sh).
scenario_world_table_from_windows() {
    [[ -x $scores_verifier ]] || { echo "SKIP: no native game to verify the games with (VORRAKAI_VERIFIER)"; exit 77; }
    scenario_world_table
}

if ! declare -F "scenario_$windows_scenario" >/dev/null; then
    echo "unknown scenario: $windows_scenario"
    exit 2
fi
scenario=$windows_scenario
started=$SECONDS
"scenario_$windows_scenario"
note "passed in $((SECONDS - started)) s"
