#!/usr/bin/env bash
# End-to-end tests: the built game in a real X server (Xvfb), driven with xdotool as a
# player's keyboard drives it, and judged only by what a player could see: its window, the
# pictures it shows and the files it leaves in the folder it was started from.
#
#   run_e2e.sh GAME PICTURE_PROBE CLOSE_REQUEST SCENARIO [wm]
#
# Each run starts its own X server on a free display and a fresh working folder, and
# always takes both down again. With "wm", a real window manager (openbox) runs on the
# X server too, as on a desktop; without it the server is bare, as on a kiosk. The
# machine is slow and shared, so the script waits for what it can see (a window, a file,
# a picture on the screen, new frames drawn) rather than for a fixed time, with generous
# bounds, and judges nothing by how long it took, only by what happened.
# VORRAKAI_REFERENCE_PICTURES names the tool that draws the options notices and the
# ship-lost prompts as the game draws them (reference_pictures).
set -euo pipefail

game=$1 probe=$2 close_request=$3 scenario=$4 window_manager=${5:-}
game_command=("$game")  # how start_game starts it; a scenario may start it another way
scores_verifier=$game   # what the score server plays each game again with (start_scores_server)
audio_driver=dummy      # SDL's audio driver for start_game; "disk" records what is played
video_driver=x11        # SDL's video driver for start_game (the Windows checks use SDL's own, "windows")

tools=(Xvfb xdotool xwininfo xprop xwd)
[[ $window_manager == wm ]] && tools+=(openbox)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vorrakai-e2e-XXXXXX")     # the game's working folder
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorrakai-e2e-aux-XXXXXX")  # the test's own files
xvfb_pid=
wm_pid=
other_pid=
beside_pid=
beside_xvfb_pid=
game_pid=
window=

cleanup() {
    if [[ -n $game_pid ]]; then kill -KILL "$game_pid" 2>/dev/null || true; fi
    if [[ -n $other_pid ]]; then kill -TERM "$other_pid" 2>/dev/null || true; fi
    if [[ -n $scores_pid ]]; then kill -TERM "$scores_pid" 2>/dev/null || true; fi
    if [[ -n $beside_pid ]]; then kill -KILL "$beside_pid" 2>/dev/null || true; fi
    if [[ -n $beside_xvfb_pid ]]; then kill -TERM "$beside_xvfb_pid" 2>/dev/null || true; fi
    if [[ -n $wm_pid ]]; then kill -TERM "$wm_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill -TERM "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work" "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL [$scenario]: $*"
    echo "working folder: $(cd "$work" && ls -la)"
    if [[ -s $scratch/game.log ]]; then
        echo "game output:"
        cat "$scratch/game.log"
    fi
    exit 1
}

note() { echo "[$scenario] $*"; }

# ---------------------------------------------------------------------------------------
# The X server, the game and the keyboard

start_display() {
    # -displayfd: Xvfb picks a free display itself and writes its number once it is ready.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
    xvfb_pid=$!
    local tries
    for ((tries = 0; tries < 300; tries++)); do
        [[ -s $scratch/display ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$scratch/xvfb.log"; fail "Xvfb did not start"; }
        sleep 0.1
    done
    [[ -s $scratch/display ]] || fail "Xvfb gave no display number"
    export DISPLAY=":$(head -n 1 "$scratch/display")"
    [[ $window_manager == wm ]] && start_window_manager
    return 0
}

# openbox with its default configuration, in a home of its own so that no user's settings
# count; it is running once it has announced itself on the root window. A fresh server
# now and then refuses its first connection when several start at once, so openbox gets
# three tries.
start_window_manager() {
    mkdir -p "$scratch/home"
    local attempt tries
    for ((attempt = 1; attempt <= 3; attempt++)); do
        HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config openbox >"$scratch/openbox.log" 2>&1 &
        wm_pid=$!
        for ((tries = 0; tries < 100; tries++)); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            kill -0 "$wm_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$wm_pid" 2>/dev/null && fail "openbox did not announce itself within 10 s"
        note "openbox did not start (try $attempt): $(cat "$scratch/openbox.log")"
        wm_pid=
        sleep 0.5  # a moment before the next try; nothing to wait for but time
    done
    fail "openbox did not start"
}

# The first visible window that xdotool's search criteria find within 60 s, or nothing.
# Searched again and again rather than once with --sync: a window that goes away while
# xdotool looks at it (SDL may make a hidden window anew for a GPU renderer; a window
# manager makes and drops windows of its own) ends that search with an X error.
find_visible_window() {
    local found= tries
    for ((tries = 0; tries < 300; tries++)); do
        found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1) || true
        [[ -n $found ]] && break
        sleep 0.2
    done
    echo "$found"
}

# Starts the game in the working folder, as a player would from a terminal. With
# "no-writes", files are limited to 0 bytes (SIGXFSZ ignored), the way a full disk makes
# every write fail; folder permissions would not stop root.
start_game() {
    local limit=${1:-}
    (
        cd "$work"
        if [[ $limit == no-writes ]]; then
            trap '' XFSZ
            ulimit -f 0
        fi
        SDL_VIDEODRIVER=$video_driver SDL_AUDIODRIVER=$audio_driver exec "${game_command[@]}"
    ) >"$scratch/game.log" 2>&1 &
    game_pid=$!
    window=$(find_visible_window --name '^Vorrakai$')
    [[ -n $window ]] || fail "no visible window titled Vorrakai appeared"
    # The window has no window manager to give it the keyboard; the game flushes its keys
    # when the focus arrives, so the focus goes first and the keys once the game has seen it.
    xdotool windowfocus --sync "$window"
    wait_for_frames 2
}

expect_running() {
    if ! kill -0 "$game_pid" 2>/dev/null; then
        local status=0
        wait "$game_pid" || status=$?
        game_pid=
        fail "the game is no longer running (exit status $status$( ((status > 128)) && echo ", signal $((status - 128))"))"
    fi
}

# Taps keys one after another, with time for several frames in between, so that each
# lands in a frame of its own as a player's would. A fixed pause: nothing on the screen
# says that a key has been read (a key may change nothing that is shown, and the options
# screen shows the same picture frame after frame), so there is nothing to wait for.
press() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.35
    done
}

# From the title with Start highlighted: Options; on the options screen Fire, which waits
# for a key, gets Space; six rows down to Save, and Save is pressed.
rebind_fire_to_space_and_save() {
    press Down Return Down Return space Down Down Down Down Down Down Return
}

# Waits up to `seconds` for the game's process to end, and fails when it is still running
# then ("the game was still running N s after `what`"); sets game_status to its exit status.
game_status=
wait_for_game_end() {
    local seconds=$1 what=$2 tries
    for ((tries = 0; tries < seconds * 10; tries++)); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game was still running $seconds s after $what"
    game_status=0
    wait "$game_pid" 2>/dev/null || game_status=$?
    game_pid=
}

# Ends the game with SIGTERM, as Ctrl+C or a logout would, and waits for it to go.
terminate_game() {
    kill -TERM "$game_pid"
    wait_for_game_end 5 SIGTERM
    # Nothing in the game catches the signal, so it ends the way SIGTERM ends any program.
    ((game_status == 128 + 15)) || fail "the game ended with status $game_status, not by SIGTERM"
}

# ---------------------------------------------------------------------------------------
# What a player's disk and screen hold

# The names in the working folder, hidden ones too (a temporary file left behind counts).
files_in_work() { (cd "$work" && ls -A); }

expect_no_files() {
    [[ -z $(files_in_work) ]] || fail "expected an empty working folder"
}

expect_only_files() {
    local expected actual
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(files_in_work | sort)
    [[ $actual == "$expected" ]] || fail "expected only: $* — found: $(echo $actual)"
}

# Waits up to 20 s for a file matching the pattern to appear in the working folder.
wait_for_file() {
    local pattern=$1 tries
    for ((tries = 0; tries < 200; tries++)); do
        compgen -G "$work/$pattern" >/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The file's bytes as one line of decimal numbers.
bytes_of() { od -An -v -tu1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# A little-endian 32-bit integer as its four bytes.
le32() {
    local value=$(($1 & 0xFFFFFFFF))
    printf '%d %d %d %d' $((value & 255)) $((value >> 8 & 255)) $((value >> 16 & 255)) $((value >> 24 & 255))
}

# Writes "game.opt" from seven integers.
write_options() {
    local value octal=""
    for value in "$@"; do
        for byte in $(le32 "$value"); do octal+=$(printf '\\%03o' "$byte"); done
    done
    printf "$octal" >"$work/game.opt"
}

expect_options_file() {
    local expected="" value
    for value in "$@"; do expected+="$(le32 "$value") "; done
    [[ -f $work/game.opt ]] || fail "game.opt was not written"
    [[ $(stat -c %s "$work/game.opt") == 28 ]] || fail "game.opt is $(stat -c %s "$work/game.opt") bytes, not 28"
    [[ $(bytes_of "$work/game.opt") == "${expected% }" ]] ||
        fail "game.opt holds $(bytes_of "$work/game.opt"), expected ${expected% }"
}

# Copies files of the working folder aside, to compare with later.
keep_copies() {
    local name
    for name in "$@"; do cp "$work/$name" "$scratch/kept-$name"; done
}

expect_unchanged() {
    local name
    for name in "$@"; do
        cmp -s "$work/$name" "$scratch/kept-$name" || fail "$name changed"
    done
}

# Counts the lit pixels of a rectangle of a picture: "LIT BRIGHT".
lit_pixels() { "$probe" "$1" "$2" "$3" "$4" "$5"; }

# The game's window as it is on the screen now, dumped by xwd.
grab_window() {
    local out=$scratch/window-$1.xwd
    xwd -silent -id "$window" -out "$out" || fail "xwd could not dump the window"
    echo "$out"
}

# The whole screen as a player sees it (whatever window is on top), dumped by xwd.
grab_screen() {
    local out=$scratch/screen-$1.xwd
    xwd -silent -root -out "$out" || fail "xwd could not dump the screen"
    echo "$out"
}

# Fails unless the rectangle of the picture is black: a bar around a scaled picture.
expect_black() {
    local picture=$1 what=$2 x=$3 y=$4 width=$5 height=$6 counts
    counts=($(lit_pixels "$picture" "$x" "$y" "$width" "$height"))
    ((counts[0] == 0)) || fail "$what: ${counts[0]} lit pixels in ($x,$y ${width}x$height), expected black"
}

# The window's place and size on the screen: "X Y WIDTH HEIGHT".
window_geometry() {
    local info
    info=$(xwininfo -id "$window")
    echo "$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")" \
        "$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")" \
        "$(awk '/^ *Width:/ {print $NF}' <<<"$info")" "$(awk '/^ *Height:/ {print $NF}' <<<"$info")"
}

# Waits up to 10 s for the window to take the given place and size.
expect_geometry() {
    local wanted="$1 $2 $3 $4" tries now
    for ((tries = 0; tries < 100; tries++)); do
        now=$(window_geometry)
        [[ $now == "$wanted" ]] && return 0
        sleep 0.1
    done
    fail "the window is at $now (x y width height), expected $wanted"
}

# Fails unless the rectangle of the picture has at least `minimum` bright pixels: the white
# text of the game's screens.
expect_bright() {
    local picture=$1 what=$2 minimum=$3 x=$4 y=$5 width=$6 height=$7 counts
    counts=($(lit_pixels "$picture" "$x" "$y" "$width" "$height"))
    ((counts[1] >= minimum)) || fail "$what: ${counts[1]} bright pixels in ($x,$y ${width}x$height), expected $minimum or more"
}

# Waits up to 20 s for the window (or, with "screen", the whole screen) to show at least
# `minimum` bright pixels in the rectangle, as expect_bright judges them, and fails when it
# never does: a screen the keys lead to (the heads-up text once play has begun, say).
wait_for_bright() {
    local source=window
    if [[ $1 == screen || $1 == window ]]; then
        source=$1
        shift
    fi
    local what=$1 minimum=$2 x=$3 y=$4 width=$5 height=$6 tries counts=(0 0)
    for ((tries = 0; tries < 100; tries++)); do
        expect_running
        counts=($(lit_pixels "$(grab_$source waiting)" "$x" "$y" "$width" "$height"))
        ((counts[1] >= minimum)) && return 0
        sleep 0.2
    done
    fail "$what did not show within 20 s: ${counts[1]} bright pixels in ($x,$y ${width}x$height), expected $minimum or more"
}

# Waits up to 20 s for the window (or, first argument "screen", the whole screen) to show a
# picture that passes every check at once, and fails with the check that last did not. A
# check is one word of fields separated by '|':
#   "bright|MINIMUM|X|Y|WIDTH|HEIGHT|WHAT"  at least MINIMUM bright pixels there
#   "black|X|Y|WIDTH|HEIGHT|WHAT"           nothing lit there
#   "size|WIDTH|HEIGHT"                     a picture of that size
# For what a change makes the game draw anew (a resize, full screen): the frames after the
# change may still be drawn the old way on a busy machine, so one look is not enough.
wait_for_picture() {
    local source=window
    if [[ $1 == screen || $1 == window ]]; then
        source=$1
        shift
    fi
    local tries picture check failure kind fields counts
    for ((tries = 0; tries < 100; tries++)); do
        expect_running
        picture=$(grab_$source waiting)
        failure=
        for check in "$@"; do
            IFS='|' read -r -a fields <<<"$check"
            kind=${fields[0]}
            case $kind in
                bright)
                    counts=($(lit_pixels "$picture" "${fields[2]}" "${fields[3]}" "${fields[4]}" "${fields[5]}"))
                    ((counts[1] >= fields[1])) ||
                        failure="${fields[6]}: ${counts[1]} bright pixels in (${fields[2]},${fields[3]} ${fields[4]}x${fields[5]}), expected ${fields[1]} or more"
                    ;;
                black)
                    counts=($(lit_pixels "$picture" "${fields[1]}" "${fields[2]}" "${fields[3]}" "${fields[4]}"))
                    ((counts[0] == 0)) ||
                        failure="${fields[5]}: ${counts[0]} lit pixels in (${fields[1]},${fields[2]} ${fields[3]}x${fields[4]}), expected black"
                    ;;
                size)
                    [[ $("$probe" "$picture") == "${fields[1]} ${fields[2]}" ]] ||
                        failure="the $source shows $("$probe" "$picture"), not ${fields[1]} x ${fields[2]}"
                    ;;
            esac
            [[ -n $failure ]] && break
        done
        if [[ -z $failure ]]; then
            cp "$picture" "$scratch/$source-passed.xwd"
            return 0
        fi
        sleep 0.2
    done
    fail "$failure (and so for 20 s)"
}

# Waits up to 20 s for the window to show `count` new pictures, one after another. The game
# handles the system's events (keys, focus, a close request) right after it shows a
# picture, so once two new pictures have shown it has handled whatever came before the
# first, and it is still running. Only where something moves in every frame: the title's
# and play's asteroids spin on every frame drawn, paused or not.
wait_for_frames() {
    local count=${1:-2} seen=0 tries previous current different
    previous=$(grab_window frames-a)
    for ((tries = 0; tries < 400 && seen < count; tries++)); do
        expect_running
        current=$(grab_window "frames-$((tries % 2))")
        # Pictures of two sizes (the window was just resized) differ too.
        different=$("$probe" "$previous" "$current" 0 0 100000 100000 2>/dev/null) || different=1
        if ((different > 0)); then
            seen=$((seen + 1))
            cp "$current" "$scratch/window-frames-a.xwd"
        fi
        sleep 0.02
    done
    ((seen >= count)) || fail "the window showed $seen new pictures in 20 s, expected $count"
}

# Texts that counting lit pixels cannot judge are compared with the same text drawn alone
# by the game's own code (reference_pictures, named by VORRAKAI_REFERENCE_PICTURES).
reference_picture() {  # saved | not-saved | continue | retry | paused
    if [[ ! -f $scratch/references/saved.png ]]; then
        local tool=${VORRAKAI_REFERENCE_PICTURES:?the path of reference_pictures, set by ctest}
        mkdir -p "$scratch/references"
        (cd "$scratch/references" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$tool" .) ||
            fail "reference_pictures could not draw the reference pictures"
    fi
    echo "$scratch/references/$1.png"
}
# The title as it shows the world's table with one game listed, of `score` points (no name).
reference_picture_world() {
    local tool=${VORRAKAI_REFERENCE_PICTURES:?the path of reference_pictures, set by ctest}
    mkdir -p "$scratch/references-world"
    (cd "$scratch/references-world" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$tool" . world "$1") ||
        fail "reference_pictures could not draw the title with the world's table"
    echo "$scratch/references-world/world.png"
}

# The options screen's notice is told apart by its shape: the band it is drawn in must
# match its reference pixel for pixel, and so differ from the other one. Counting lit
# pixels would not do: the two notices light about as many.
notice_band=(0 480 800 60)  # x y width height: the notice's rows, nothing else on that screen

# Waits up to 10 s for the window to show the notice (saved or not-saved) and fails, saying
# how far the band is from each notice, when it never does.
expect_notice() {
    local wanted=$1 other text other_text tries shown from_wanted=0 from_other=0
    if [[ $wanted == saved ]]; then
        other=not-saved text="Options Saved" other_text="Options not saved"
    else
        other=saved text="Options not saved" other_text="Options Saved"
    fi
    for ((tries = 0; tries < 100; tries++)); do
        shown=$(grab_window notice)
        from_wanted=$("$probe" "$shown" "$(reference_picture "$wanted")" "${notice_band[@]}")
        ((from_wanted == 0)) && return 0
        sleep 0.1
    done
    from_other=$("$probe" "$shown" "$(reference_picture "$other")" "${notice_band[@]}")
    if ((from_other == 0)); then
        fail "the notice \"$other_text\" is shown, expected \"$text\""
    fi
    fail "no notice \"$text\": the notice's band differs from it in $from_wanted pixels" \
        "(from \"$other_text\" in $from_other)"
}

# Waits up to 20 s for the ship-lost screen's prompt for the keyboard: "continue" (Press
# Space to Continue) or "retry" (Press ENTER to Retry, at game over). The prompt is drawn by
# adding light to the field that goes on moving under it, so it is there when every pixel
# of its reference is at least as bright in the window. Counting bright pixels where it
# stands would not do: the sparks of a rock hit there, or a ship flying through, light as
# many while the ship is still in play.
wait_for_prompt() {
    local which=$1 what=$2 tries missing=
    for ((tries = 0; tries < 100; tries++)); do
        expect_running
        missing=$("$probe" --missing "$(grab_window prompt)" "$(reference_picture "$which")") ||
            fail "the window could not be compared with the prompt's reference"
        ((missing == 0)) && return 0
        sleep 0.2
    done
    fail "$what did not show within 20 s: $missing of its pixels are missing"
}

# The prompt after the nth ship of a game of three is lost: the last one ends the game.
ship_lost_prompt() { if (($1 < 3)); then echo continue; else echo retry; fi; }

# The game-over screen takes no press until it has been shown for half a second (30 frames):
# so many frames are waited for, then Enter leaves it.
leave_game_over() {
    wait_for_frames 32
    press Return
}

# Every ship lost to the heat of its shield, raised before each ship is there (Start or
# Space) so that no asteroid can catch one in between; held until the ship is lost (100
# frames drain the meter): the prompt under the middle of the field says so.
lose_every_ship() {
    local loss
    for loss in 1 2 3; do
        xdotool keydown Shift_L
        wait_for_frames 2
        if ((loss == 1)); then press Return; else press space; fi
        wait_for_prompt "$(ship_lost_prompt "$loss")" "the prompt after ship $loss was lost"
        xdotool keyup Shift_L
        wait_for_frames 2
    done
}

# The score server (VORRAKAI_SCORES_SERVER), on the loopback, its database in the scratch
# folder and scores_verifier (the game under test) its verifier; on a free port, or on
# `port`. Sets scores_pid, scores_port and scores_url.
scores_pid=
scores_port=
scores_url=
start_scores_server() {
    local port=${1:-0} scores=${VORRAKAI_SCORES_SERVER:-} tries
    [[ -x $scores ]] || { echo "SKIP: the score server is not built (its packages: tools/setup.sh)"; exit 77; }
    # The log is there before it is read (the shell may not have opened it for the server
    # yet); a missing file would end the script.
    touch "$scratch/scores.log"
    # No bound on the verifier's address space: a sanitized game reserves terabytes of it
    # for its shadow memory (the bounds are the server's own tests' business).
    "$scores" --listen "127.0.0.1:$port" --database "$scratch/scores.db" --verifier "$scores_verifier" \
        --workers 1 --verify-memory 0 >>"$scratch/scores.log" 2>&1 &
    scores_pid=$!
    scores_port=
    for ((tries = 0; tries < 300; tries++)); do
        scores_port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$scratch/scores.log" | tail -n 1)
        [[ -n $scores_port ]] && break
        kill -0 "$scores_pid" 2>/dev/null || { cat "$scratch/scores.log"; fail "the score server did not start"; }
        sleep 0.1
    done
    [[ -n $scores_port ]] || fail "the score server did not listen within 30 s"
    scores_url=http://127.0.0.1:$scores_port
}
stop_scores_server() {
    kill -TERM "$scores_pid" 2>/dev/null || true
    wait "$scores_pid" 2>/dev/null || true
    scores_pid=
    : >"$scratch/scores.log"
}
# The body of the score server's answer to GET `path` (bash's own connection: no client
# program needed).
scores_get() {
    local answer
    exec 3<>"/dev/tcp/127.0.0.1/$scores_port" || return 1
    printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&3
    answer=$(cat <&3)
    exec 3<&-
    sed '1,/^\r$/d' <<<"$answer"
}
# Waits up to `seconds` for the server's table to list `count` games; sets listed_table.
listed_table=
wait_for_listed() {
    local count=$1 seconds=$2 tries
    listed_table=
    for ((tries = 0; tries < seconds * 5; tries++)); do
        expect_running
        listed_table=$(scores_get /api/v1/table) || listed_table=
        [[ $listed_table =~ \"total\":$count[,}] ]] && return 0
        sleep 0.2
    done
    fail "the score server did not list $count game(s) within $seconds s: $listed_table; its log: $(cat "$scratch/scores.log")"
}

# ---------------------------------------------------------------------------------------
# Scenarios

# A first start in an empty folder: a window titled "Vorrakai" with an 800 × 600 drawing
# area that can be made larger but not smaller, showing the title menu; a visit to the
# options screen that changes a binding but leaves with Escape; nothing is written.
scenario_startup_no_files() {
    start_display
    start_game
    local info hints
    info=$(xwininfo -id "$window")
    grep -q 'Width: 800$' <<<"$info" || fail "the window is not 800 wide: $info"
    grep -q 'Height: 600$' <<<"$info" || fail "the window is not 600 high: $info"
    grep -q 'Map State: IsViewable' <<<"$info" || fail "the window is not shown"
    [[ $(xdotool getwindowname "$window") == Vorrakai ]] || fail "the title is not Vorrakai"
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    grep -q 'minimum size: 800 by 600' <<<"$hints" || fail "the window can be made smaller: $hints"
    # Larger, up to 8 canvases each way (more than this 1024 x 768 screen), and no more.
    if grep -q 'maximum size' <<<"$hints"; then
        grep -q 'maximum size: 6400 by 4800' <<<"$hints" || fail "the window's largest size is not 6400 x 4800: $hints"
    fi

    # What the window shows: the large title text and the default high-score table.
    wait_for_picture "bright|100|200|100|400|45|the title \"Vorrakai\"" \
        "bright|50|300|200|200|45|the menu item \"Start\"" "bright|100|250|450|300|100|the high-score table"

    # Options, Fire, a new key, then Escape: the change is dropped and nothing is saved.
    # Back on the title, the keys have all been taken.
    press Down Return Down Return space Escape
    wait_for_bright "the title \"Vorrakai\" again" 100 200 100 400 45
    wait_for_frames 2
    expect_no_files
}

# F2 in play writes one screenshot named after the date and time: an 8-bit RGB PNG of
# 800 × 600 showing the heads-up text and the ship at the centre.
scenario_screenshot_in_play() {
    start_display
    start_game
    press Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    local before after
    before=$(date +%Y%m%d%H%M%S)
    press F2
    wait_for_file 'screenshot-*.png' || fail "no screenshot appeared after F2"
    after=$(date +%Y%m%d%H%M%S)
    wait_for_frames 2  # and plays on

    local names name
    names=$(files_in_work)
    [[ $(wc -l <<<"$names") == 1 ]] || fail "expected exactly one file, found: $names"
    name=$names
    [[ $name =~ ^screenshot-([0-9]{14})\.png$ ]] || fail "bad screenshot name: $name"
    local stamp=${BASH_REMATCH[1]}
    [[ ! $stamp < $before && ! $stamp > $after ]] ||
        fail "the name's time $stamp is not between $before and $after"

    # The PNG signature and the IHDR chunk: 800 × 600, bit depth 8, colour type 2 (RGB),
    # not interlaced.
    local file=$work/$name
    [[ $(od -An -tx1 -N8 "$file" | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "not a PNG signature"
    [[ $(od -An -c -j12 -N4 "$file" | tr -d ' \n') == IHDR ]] || fail "the first chunk is not IHDR"
    local header
    header=$(od -An -v -tu1 -j16 -N13 "$file" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
    [[ $header == "0 0 3 32 0 0 2 88 8 2 0 0 0" ]] ||
        fail "IHDR is [$header], expected 800 x 600, depth 8, colour type 2, no interlace"
    [[ $("$probe" "$file") == "800 600" ]] || fail "the PNG does not decode as 800 x 600"

    # "Score: 0" and "Level: 1" at the top left, and the ship where a game starts.
    expect_bright "$file" "the heads-up text" 60 20 10 180 40
    local centre
    centre=($(lit_pixels "$file" 384 284 32 32))
    ((centre[0] >= 60)) || fail "only ${centre[0]} lit pixels around the centre: no ship there"
}

# Rebinding Fire to Space and Save: "Options Saved" shows and game.opt holds the new code
# with every other setting at its default.
scenario_options_rebind_and_save() {
    start_display
    start_game
    rebind_fire_to_space_and_save
    expect_notice saved
    expect_running
    expect_options_file 0 32 160 38 40 37 39
    expect_only_files game.opt

    # Back to the title and into play with the new binding: nothing else is written.
    press Escape Up Return space  # the title's highlight is still on Options
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    wait_for_frames 2
    expect_only_files game.opt
}

# Changes on the options screen that are not saved leave an existing game.opt as it was:
# a rebinding, Defaults and Exit, from the in-game menu.
scenario_options_leave_without_save() {
    start_display
    write_options 0 65 160 38 40 37 39  # Fire on A
    keep_copies game.opt
    start_game
    # Play, Escape to the in-game menu, Options; Fire := Space; down to Defaults, to Exit.
    press Return Escape Return Down Return space Down Down Down Down Down Down Down Return Down Return
    wait_for_bright "the in-game menu" 50 200 145 400 30
    wait_for_frames 2
    # Cancel the in-game menu, then the options again from there, left with Escape.
    press Escape Escape Return Escape Escape
    wait_for_frames 2
    expect_unchanged game.opt
    expect_only_files game.opt
}

# A close request (the close button, Alt+F4) does not end the game; SIGTERM does, at once,
# and the files in the folder are as they were.
scenario_close_request_and_sigterm() {
    start_display
    write_options 0 162 160 38 40 37 39
    # A high-score table of the game's own format: score, name, CR LF, five times.
    printf '\x10\x27\x00\x00ADA\r\n\xe8\x03\x00\x00BOB\r\n\x64\x00\x00\x00CY\r\n\x0a\x00\x00\x00D\r\n\x01\x00\x00\x00E\r\n' \
        >"$work/highscores.dat"
    keep_copies game.opt highscores.dat
    start_game

    "$close_request" "$window" || fail "the window does not take close requests"
    wait_for_frames 2  # the request has been handled, and the game goes on
    xwininfo -id "$window" | grep -q 'IsViewable' || fail "the window went away after a close request"
    press alt+F4
    wait_for_frames 2

    press Return  # into play, so that SIGTERM meets a game in progress
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    terminate_game
    expect_unchanged game.opt highscores.dat
    expect_only_files game.opt highscores.dat
}

# Three ships lost by holding the shield until it overheats end the game; Enter goes back
# to the title and the next Enter starts a new game. A score this low does not enter the
# default table, so no high-score file appears.
scenario_game_over_by_overheating() {
    start_display
    start_game
    lose_every_ship
    # F2 is read only in play, and a key acts only on the screen it was pressed for:
    # pressed on the game-over screen it writes nothing, neither there nor in the game that
    # Enter and Start begin. Pressed in that game, it does.
    press F2
    wait_for_frames 2
    compgen -G "$work/screenshot-*.png" >/dev/null && fail "a screenshot was taken: the game was not over"
    leave_game_over
    wait_for_bright "the title \"Vorrakai\"" 100 200 100 400 45
    press Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    wait_for_frames 2
    compgen -G "$work/screenshot-*.png" >/dev/null && fail "an F2 pressed at game over took a screenshot in play"
    press F2
    wait_for_file 'screenshot-*.png' || fail "Enter on the game-over screen and Start did not lead to a new game"
    wait_for_frames 2
    [[ -e $work/highscores.dat ]] && fail "a score of a few points entered the high-score table"
    # The game that ended left its replay, and only that: no place of the table has one.
    [[ -s $work/last-game.replay ]] || fail "the game that ended left no last-game.replay"
    [[ $(files_in_work | grep -v '^last-game\.replay$' | grep -vc '^screenshot-[0-9]\{14\}\.png$') == 0 ]] ||
        fail "unexpected files"
}

# Every game leaves its replay. A game played here (turning, firing, three ships lost to
# the shield's heat), with the real clock, is the same game again under --verify-replay.
# Then the title, left alone for 20 s, plays the best game recorded, with its line at the
# foot of the window; a key brings the title back at once and acts on nothing else, and
# nothing was written meanwhile. --replay shows the game in a window; Escape ends it.
scenario_replays() {
    start_display
    start_game
    local loss
    for loss in 1 2 3; do
        # Each ship raises its shield from the start and turns, thrusts and fires under it
        # until the heat takes it (100 frames), so that no rock decides when it is lost.
        xdotool keydown Shift_L
        wait_for_frames 2
        if ((loss == 1)); then xdotool key Return; else xdotool key space; fi
        xdotool keydown Left
        sleep 0.3
        xdotool keyup Left key Control_L keydown Up
        sleep 0.2
        xdotool keyup Up key Control_L
        wait_for_prompt "$(ship_lost_prompt "$loss")" "the prompt after ship $loss was lost"
        xdotool keyup Shift_L
        wait_for_frames 2
    done
    leave_game_over
    wait_for_file last-game.replay || fail "the game left no last-game.replay"
    wait_for_bright "the title \"Vorrakai\"" 100 200 100 400 45
    local status=0
    "$game" --verify-replay "$work/last-game.replay" >"$scratch/verify.out" 2>&1 || status=$?
    note "--verify-replay: $(cat "$scratch/verify.out")"
    ((status == 0)) || fail "the game played here did not verify (exit $status)"

    # The title left alone: 20 s after the last key (Left, which the title does not read),
    # the replay plays, its line at the foot.
    local before
    before=$(files_in_work | sort)
    press Left
    sleep 16
    local counts
    counts=($(lit_pixels "$(grab_window early)" 250 570 300 25))
    ((counts[1] < 40)) || fail "the replay began before 20 s on the title"
    wait_for_bright "the replay's line at the foot of the window" 40 250 570 300 25
    wait_for_bright "play in the replay (its heads-up text)" 60 20 10 180 40
    cp "$(grab_window attract)" "$scratch/attract.xwd"
    # Return ends it and does not start a game from the title's highlighted Start.
    press Return
    wait_for_bright "the title \"Vorrakai\" after the replay" 100 200 100 400 45
    wait_for_frames 3
    counts=($(lit_pixels "$(grab_window after)" 250 570 300 25))
    ((counts[1] < 40)) || fail "the replay's line is still there after a key"
    expect_bright "$(grab_window title-again)" "the menu item \"Start\" (no game began)" 50 300 200 200 45
    [[ $(files_in_work | sort) == "$before" ]] || fail "files changed while the replay played"

    # Watching it in a window, and Escape to leave.
    terminate_game
    game_command=("$game" --replay "$work/last-game.replay")
    start_game
    wait_for_bright "the replay's line in the watching window" 40 250 570 300 25
    press Escape
    wait_for_game_end 10 "Escape in the watched replay"
    ((game_status == 0)) || fail "leaving the watched replay ended with status $game_status"
}

# game.opt asking for full screen: the window covers the whole screen (1024 × 768), also
# on a bare X server where no window manager makes it full screen, and the screen shows
# the whole picture scaled by 1.28: the title's menu and, in play, the heads-up text, read
# from the screen itself. F2 still writes an 800 × 600 screenshot.
scenario_full_screen_option() {
    start_display
    write_options 1 162 160 38 40 37 39
    keep_copies game.opt
    start_game
    expect_geometry 0 0 1024 768
    wait_for_picture screen "bright|100|256|128|512|58|the title \"Vorrakai\" on the screen" \
        "bright|50|384|256|256|58|the menu item \"Start\" on the screen" \
        "bright|50|384|384|256|58|the menu item \"Exit\" on the screen"
    press Return
    wait_for_bright screen "the heads-up \"Score\" on the screen" 60 25 12 230 51
    press F2
    wait_for_file 'screenshot-*.png' || fail "no screenshot appeared after F2 in full screen"
    wait_for_frames 2
    local shot
    shot=$(compgen -G "$work/screenshot-*.png")
    [[ $("$probe" "$shot") == "800 600" ]] || fail "the screenshot is not 800 x 600"
    expect_bright "$shot" "the heads-up text" 60 20 10 180 40
    expect_unchanged game.opt
}

# Damaged files: key codes far outside any keyboard, negative scores and a name line of a
# megabyte. The game starts, goes through its menus and plays, and the files stay as
# they were.
scenario_damaged_files() {
    start_display
    write_options 0 2147483647 -5 -2147483648 1000 238 255
    {
        printf '\xff\xff\xff\xff'
        head -c 1048576 /dev/zero | tr '\0' 'M'
        printf '\r\n\x00\x00\x00\x80\xff\xfe\r\n\x05'
    } >"$work/highscores.dat"
    keep_copies game.opt highscores.dat
    start_game
    wait_for_bright "the title \"Vorrakai\"" 100 200 100 400 45
    # The options screen shows the bindings it cannot name and is left; then play, F2,
    # the in-game menu's Cancel, and the options from there.
    press Down Return Down Down Escape Up Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    # The usual fire and shield keys do nothing with these bindings. (Not the arrows: a hit
    # that nothing in play asks for waits, and would move the in-game menu's highlight.)
    press Control_L Shift_L F2
    wait_for_file 'screenshot-*.png' || fail "no screenshot: the game did not reach play"
    press Escape Down Down Return Escape Return Escape Escape
    wait_for_frames 2
    expect_unchanged game.opt highscores.dat
}

# A folder where nothing can be written: Save shows its notice ("Options not saved"), F2
# and Save leave no file (not even a partial or temporary one), and the game plays on.
scenario_unwritable_folder() {
    start_display
    start_game no-writes
    rebind_fire_to_space_and_save
    expect_notice not-saved
    press Escape Up Return  # the title's highlight is still on Options
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    press F2
    # A screenshot is written (or fails) within the frame that reads F2: two pictures later
    # it has been tried. (What the game says on stderr is lost here: the limit on file sizes
    # holds for its log too.)
    wait_for_frames 2
    expect_no_files
}

# Keys pressed while paused that the pause does not answer (Escape, Down, Enter: the way
# to Exit Game in the in-game menu) are forgotten when Pause resumes play: the game goes on
# instead of quitting, and F2 then finds it in play.
scenario_keys_while_paused() {
    start_display
    start_game
    press Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    press Pause Escape Down Return Pause
    wait_for_frames 2
    press F2
    wait_for_file 'screenshot-*.png' || fail "no screenshot after the pause: the game is not in play"
    wait_for_frames 2
}

# Exit on the title menu ends the program with status 0 and writes nothing.
scenario_title_exit() {
    start_display
    start_game
    press Up Return
    wait_for_game_end 10 Exit
    ((game_status == 0)) || fail "Exit ended the game with status $game_status"
    expect_no_files
}

# Started with neither X nor Wayland and no video driver named, the game says in one line
# that it has no display and ends at once with a failure status, rather than running
# unseen on one of SDL's drivers that show nothing. It writes nothing.
scenario_no_display() {
    local status=0
    (
        cd "$work"
        exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
            timeout -s KILL 30 "$game"
    ) >"$scratch/game.out" 2>"$scratch/game.log" || status=$?
    ((status != 137)) || fail "the game was still running 30 s after it started without a display"
    ((status != 0)) || fail "the game ended with status 0 without a display"
    local said
    said=$(grep -c '^Vorrakai: cannot open an 800x600 display: .' "$scratch/game.log" || true)
    ((said == 1)) || fail "the line saying there is no display (and why) was printed $said times"
    note "it said: $(head -n 1 "$scratch/game.log")"
    [[ ! -s $scratch/game.out ]] || fail "the game printed on its standard output: $(cat "$scratch/game.out")"
    note "exit status $status"
    expect_no_files
}

# Native Wayland: a Wayland compositor (weston, drawing in software into a window of the
# test's X server, one application at a time) with the game as its client and no X display
# of its own. The title shows, Enter starts play, F2 writes a screenshot of play, and
# SIGTERM ends it like any program.
# weston on the test's X server (its X11 back end, software rendering) with the given shell,
# and the game started as its client with no X display of its own.
weston_runtime=
weston_socket=vorrakai-e2e
start_weston() {
    local shell=$1 tries
    command -v weston >/dev/null || { echo "SKIP: weston is not installed (tools/setup.sh installs it)"; exit 77; }
    start_display
    weston_runtime=$scratch/runtime
    mkdir -m 700 "$weston_runtime"
    XDG_RUNTIME_DIR=$weston_runtime weston --backend=x11-backend.so --use-pixman --shell="$shell" \
        --socket=$weston_socket --width=1024 --height=768 >"$scratch/weston.log" 2>&1 &
    other_pid=$!
    for ((tries = 0; tries < 300; tries++)); do
        [[ -S $weston_runtime/$weston_socket ]] && break
        kill -0 "$other_pid" 2>/dev/null || { cat "$scratch/weston.log"; fail "weston did not start"; }
        sleep 0.1
    done
    [[ -S $weston_runtime/$weston_socket ]] || fail "weston made no socket within 30 s"
}
start_game_on_weston() {
    (
        cd "$work"
        exec env -u DISPLAY XDG_RUNTIME_DIR="$weston_runtime" WAYLAND_DISPLAY=$weston_socket SDL_VIDEODRIVER=wayland \
            SDL_AUDIODRIVER=dummy "$game"
    ) >"$scratch/game.log" 2>&1 &
    game_pid=$!
}

scenario_wayland() {
    start_weston kiosk-shell.so
    local tries
    # The compositor's own window takes the keyboard; weston gives it to the game.
    # (Found through the window tree: weston names its window in a way xdotool's search
    # does not see.)
    local compositor=
    for ((tries = 0; tries < 300; tries++)); do
        compositor=$(xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}')
        [[ -n $compositor ]] && break
        sleep 0.1
    done
    [[ -n $compositor ]] || fail "no window of weston's appeared"
    xdotool windowfocus --sync "$compositor"
    start_game_on_weston

    # The title: the menu's white words, at the top left of weston's output.
    local counts=(0 0)
    for ((tries = 0; tries < 150; tries++)); do
        expect_running
        counts=($(lit_pixels "$(grab_screen title)" 330 195 150 150))
        ((counts[1] >= 300)) && break
        sleep 0.2
    done
    ((counts[1] >= 300)) || fail "the title did not show under weston (${counts[1]} bright pixels where its menu goes)"
    # Weston gives the game the keyboard once it shows its surface; the game flushes its
    # keys when the focus arrives. Nothing outside the compositor says when that was (its
    # window holds the game's picture, not the game's window), so this pause stays.
    sleep 1
    press Return
    wait_for_bright screen "the heads-up text under weston" 60 20 10 180 40
    press F2
    wait_for_file 'screenshot-*.png' || fail "no screenshot appeared after F2"
    expect_running
    local file
    file=$(compgen -G "$work/screenshot-*.png" | head -n 1)
    expect_bright "$file" "the heads-up text in the screenshot" 60 20 10 180 40
    expect_bright "$(grab_screen play)" "the heads-up text under weston" 60 20 10 180 40
    terminate_game
    grep -q 'cannot open' "$scratch/game.log" && fail "the game said: $(cat "$scratch/game.log")"
    return 0
}

# On a Wayland desktop (weston's own desktop shell, which leaves decorations to its clients)
# the window has its title bar, which SDL draws through libdecor's plugin: on the screen the
# window is the 800 x 600 picture with a bar above it, the game's name in the bar.
scenario_wayland_title_bar() {
    start_weston desktop-shell.so
    start_game_on_weston
    # Every condition waited for at once, up to a bound: weston shows the window before
    # libdecor has drawn its bar, and the bar before the name in it, and a loaded machine
    # may take a while between them.
    local tries picture box=(0 0 0 0) bar=0 counts=(0 0) sized=0
    for ((tries = 0; tries < 150; tries++)); do
        expect_running
        picture=$(grab_screen window)
        # The window is dark on weston's light desktop (once its background is drawn); the
        # panel takes the top 32 rows.
        box=($("$probe" --dark-box "$picture" 40))
        sized=0
        ((box[2] >= 800 && box[2] <= 860 && box[3] >= 600 && box[3] <= 700)) && sized=1
        bar=$((box[3] - 600))
        if ((sized && bar >= 15 && bar <= 60)); then
            counts=($(lit_pixels "$picture" $((box[0] + 300)) "${box[1]}" 200 "$bar"))
            ((counts[1] >= 20)) && break
        fi
        sleep 0.2
    done
    ((sized)) || fail "no window of the game's size showed on weston's desktop (the dark part of it: ${box[*]})"
    grep -q 'No plugins found' "$scratch/game.log" &&
        fail "SDL found no libdecor plugin to draw the title bar with: $(cat "$scratch/game.log")"
    ((bar >= 15 && bar <= 60)) ||
        fail "the window has no title bar: ${box[2]} x ${box[3]} on the screen for a picture of 800 x 600"
    ((counts[1] >= 20)) ||
        fail "the game's name in the title bar did not show within 30 s: ${counts[1]} bright pixels in ($((box[0] + 300)),${box[1]} 200x$bar), expected 20 or more"
    note "a title bar of $bar pixels above the picture"
    terminate_game
}

# The world's table, with a real score server: the game sent to it once the game ends (by
# the overheating route), listed once the server has played it again, and shown on the
# title under "World", read from the screen against the game's own drawing of that title.
scenario_world_table() {
    start_display
    start_scores_server
    game_command+=(--scores-server "$scores_url")
    start_game
    grep -q "online.opt" "$scratch/game.log" || fail "the game did not say where it keeps its choice"
    [[ $(head -n 1 "$work/online.opt") == "server $scores_url"$'\r' ]] || fail "online.opt: $(cat -A "$work/online.opt")"
    lose_every_ship
    leave_game_over
    local score
    wait_for_listed 1 60
    score=$(sed -n 's/.*"score":\([0-9]*\).*/\1/p' <<<"$listed_table")
    note "listed: $listed_table"
    [[ -n $score ]] || fail "no score in the table: $listed_table"
    local world missing tries
    world=$(reference_picture_world "$score")
    for ((tries = 0; tries < 150; tries++)); do
        missing=$("$probe" --missing "$(grab_window world)" "$world")
        ((missing == 0)) && break
        sleep 0.2
    done
    ((missing == 0)) || fail "the title never showed the world's table with the game ($missing pixels missing)"
    [[ -z $(ls -A "$work/outbox" 2>/dev/null) ]] || fail "the sent game is still in the outbox: $(ls "$work/outbox")"
}

# The server down as the game ends: the game plays on, its replay waits in the outbox, and
# goes once the server is there.
scenario_world_table_later() {
    start_display
    # A port that is free now, for a server that starts only later.
    start_scores_server
    local port=$scores_port
    stop_scores_server
    game_command=("$game" --scores-server "http://127.0.0.1:$port")
    start_game
    lose_every_ship
    leave_game_over
    wait_for_file 'outbox/*.replay' || fail "the game that ended did not wait in the outbox"
    wait_for_bright "the title \"Vorrakai\"" 100 200 100 400 45
    expect_running
    start_scores_server "$port"
    wait_for_listed 1 90
    local tries
    for ((tries = 0; tries < 100; tries++)); do
        [[ -z $(ls -A "$work/outbox") ]] && break
        sleep 0.2
    done
    [[ -z $(ls -A "$work/outbox") ]] || fail "the listed game is still in the outbox"
    grep -q 'did not take a game for now' "$scratch/game.log" || fail "the game did not say the server was away"
}

# A score server that takes the connection and never answers: the frames keep coming on time
# all the while (no frame waits on the network), as on time as those of a second copy of the
# game beside it that sends nothing, over the same quiet stretch of the same machine; and
# Exit ends the program within a second.
scenario_world_table_silent_server() {
    start_display
    local silent=${VORRAKAI_SILENT_SERVER:?the path of silent_server, set by ctest} port tries
    # The file is there before the server writes into it: looked for too soon (the shell may
    # not have opened it yet), a missing file would end the script.
    : >"$scratch/silent.port"
    "$silent" >>"$scratch/silent.port" &
    other_pid=$!
    for ((tries = 0; tries < 100; tries++)); do
        port=$(head -n 1 "$scratch/silent.port")
        [[ -n $port ]] && break
        sleep 0.1
    done
    [[ -n $port ]] || fail "the silent server gave no port"
    # The copy that sends nothing, for comparison, in a folder of its own and on an X server
    # of its own (two windows on one screen without a window manager would hide each other,
    # and a hidden window shows no new pictures).
    mkdir "$scratch/beside"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/beside.display" 2>"$scratch/beside-xvfb.log" &
    beside_xvfb_pid=$!
    for ((tries = 0; tries < 300; tries++)); do
        [[ -s $scratch/beside.display ]] && break
        sleep 0.1
    done
    [[ -s $scratch/beside.display ]] || fail "the second Xvfb gave no display number"
    (cd "$scratch/beside" && DISPLAY=":$(head -n 1 "$scratch/beside.display")" SDL_VIDEODRIVER=x11 \
        SDL_AUDIODRIVER=dummy VORRAKAI_FRAME_REPORT=60 exec "$game") >"$scratch/beside.log" 2>&1 &
    beside_pid=$!
    game_command=(env VORRAKAI_FRAME_REPORT=60 "$game" --scores-server "http://127.0.0.1:$port")
    start_game
    lose_every_ship
    leave_game_over
    wait_for_file 'outbox/*.replay' || fail "the game that ended did not wait in the outbox"
    wait_for_bright "the title \"Vorrakai\"" 100 200 100 400 45
    # A quiet stretch: nothing touches the screen while both copies show their titles and the
    # one's requests hang on the server (each for its 20 s).
    local marked=$(wc -l <"$scratch/game.log") marked_beside=$(wc -l <"$scratch/beside.log")
    sleep 10
    worst() { sed -n "$(($2 + 1)),\$ s/.*lately: .* the latest by \([0-9]*\) ms.*/\1/p" "$1" | sort -n | tail -n 1; }
    local online_worst beside_worst
    online_worst=$(worst "$scratch/game.log" "$marked")
    beside_worst=$(worst "$scratch/beside.log" "$marked_beside")
    kill -TERM "$beside_pid" 2>/dev/null || true
    wait "$beside_pid" 2>/dev/null || true
    beside_pid=
    [[ -n $online_worst && -n $beside_worst ]] || fail "no frame reports over the quiet stretch"
    note "over 10 s, the latest frame: $online_worst ms with the server hanging, $beside_worst ms beside it"
    # A frame that waited on the server would wait seconds (the connection's 5 s, the
    # request's 20 s); a busy machine makes any copy a frame or two late now and then, by a
    # few hundred ms at worst. Hence the bound: half a second, or three times the copy's.
    ((online_worst <= 500 || online_worst <= 3 * beside_worst)) ||
        fail "frames came $online_worst ms late while the server hung ($beside_worst ms in the copy beside it)"
    # Exit, and the time it takes the program to end.
    press Down Down
    local started=$EPOCHREALTIME status=0
    xdotool key Return
    for ((tries = 0; tries < 500; tries++)); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.01
    done
    local took_ms
    took_ms=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }')
    kill -0 "$game_pid" 2>/dev/null && fail "the game was still running 5 s after Exit"
    wait "$game_pid" || status=$?
    game_pid=
    ((status == 0)) || fail "Exit ended the game with status $status"
    note "Exit to the end of the program: $took_ms ms"
    ((took_ms < 2000)) || fail "the program took $took_ms ms to end after Exit, waiting on the server"
    [[ -n $(ls -A "$work/outbox") ]] || fail "the game that could not be sent left the outbox"
}

# The window resized by the player: the picture fills the new size as far as its shape
# allows, evenly scaled and centred, with black bars on the sides that are left over.
scenario_window_resize() {
    start_display
    start_game
    local shown
    # To the corner first, so that the larger window stays on the screen for xwd.
    xdotool windowmove --sync "$window" 0 0
    # Wider: bars left and right, the picture 1:1 between them.
    xdotool windowsize --sync "$window" 1000 600
    wait_for_picture "size|1000|600" "black|0|0|100|600|the bar on the left" "black|900|0|100|600|the bar on the right" \
        "bright|100|300|100|400|45|the title \"Vorrakai\"" "bright|100|350|450|300|100|the high-score table"
    # Taller: bars above and below.
    xdotool windowsize --sync "$window" 800 700
    wait_for_picture "size|800|700" "black|0|0|800|50|the bar at the top" "black|0|650|800|50|the bar at the bottom" \
        "bright|100|200|150|400|45|the title \"Vorrakai\""
    # The picture's own shape, larger (and still on the screen under a window manager's
    # title bar): scaled by 1.2, no bars, the menu in place.
    xdotool windowsize --sync "$window" 960 720
    wait_for_picture "size|960|720" "bright|100|240|120|480|54|the title \"Vorrakai\" scaled" \
        "bright|50|360|240|240|54|the menu item \"Start\" scaled" "bright|100|300|540|360|120|the high-score table scaled"
    # And it still plays: into play, the heads-up text where the scale puts it.
    press Return
    wait_for_bright "the heads-up text scaled" 60 24 12 216 48
    # A size far beyond any screen (a tool, or a window manager that ignores the limit) is
    # held at 8 canvases each way, the larger of that and this 1024 × 768 screen: every
    # pixel of the window costs memory.
    xdotool windowsize "$window" 16000 12000
    local tries size=()
    for ((tries = 0; tries < 100; tries++)); do
        size=($(window_geometry))
        ((size[2] > 0 && size[2] <= 6400 && size[3] <= 4800)) && break
        sleep 0.1
    done
    ((size[2] <= 6400 && size[3] <= 4800)) || fail "the window stayed at ${size[2]} x ${size[3]}, beyond 6400 x 4800"
    note "a 16000 x 12000 request was held at ${size[2]} x ${size[3]}"
    expect_running
}

# Pixels of the ship's box (the middle of the picture, where a new ship starts and, only
# turning, stays) that differ between two pictures of the window. The asteroids spin on every
# frame drawn, paused or not, so the whole picture never stands still; the ship does. The box
# holds the turning ship and little more: a wider one lets a slow machine's late pictures
# catch the spinning edge of an asteroid drifting in.
ship_box_changes() { "$probe" "$1" "$2" 370 270 60 60; }

# Another window takes the keyboard during play: the game pauses (the spinning ship stands
# still between two pictures of the window), stays paused when the focus comes back, and
# Pause resumes it (the ship turns again). The ship only turns, never thrusts, so however
# slow the machine it stays in its box at the middle; and the check after Pause holds a
# turn key pressed afresh in play, so it does not depend on how long a spin lasts once let
# go. The other window is opened before play, so that the focus leaves a fraction of a
# second into the game, long before any asteroid can reach the ship.
scenario_focus_loss_pauses() {
    start_display
    command -v xlogo >/dev/null || fail "xlogo is missing (x11-apps)"
    # Like openbox, xlogo may find a fresh server refusing its connection: three tries.
    local other= attempt=0 tries
    while [[ -z $other ]] && ((attempt < 3)); do
        attempt=$((attempt + 1))
        xlogo -geometry 100x100+0+0 >"$scratch/xlogo.log" 2>&1 &
        other_pid=$!
        for ((tries = 0; tries < 150; tries++)); do
            other=$(xdotool search --onlyvisible --class xlogo 2>/dev/null | head -n 1) || true
            [[ -n $other ]] && break
            kill -0 "$other_pid" 2>/dev/null || break
            sleep 0.2
        done
        if [[ -z $other ]]; then
            note "xlogo did not show a window (try $attempt): $(cat "$scratch/xlogo.log")"
            kill -TERM "$other_pid" 2>/dev/null || true
        fi
    done
    [[ -n $other ]] || fail "the other window did not appear"
    start_game

    # Into play, the ship turning at full speed as the focus goes away: the turn key is still
    # held when the other window takes the keyboard, so nothing in the timing can let the
    # spin die down first. The game forgets the held key with the focus.
    xdotool key Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    xdotool keydown Left
    wait_for_frames 4
    xdotool windowfocus --sync "$other"
    xdotool keyup Left
    wait_for_frames 2  # the focus loss has been handled
    # The game says why it stopped, and how to go on: the notice is there, every pixel of it,
    # whatever lies under it.
    local missing tries
    for ((tries = 0; tries < 100; tries++)); do
        missing=$("$probe" --missing "$(grab_window notice)" "$(reference_picture paused)")
        ((missing == 0)) && break
        sleep 0.2
    done
    ((missing == 0)) || fail "the pause the game made has no notice: $missing of its pixels are not shown"
    local first second changed
    first=$(grab_window unfocused-1)
    wait_for_frames 30
    second=$(grab_window unfocused-2)
    changed=$(ship_box_changes "$first" "$second")
    ((changed == 0)) || fail "the game went on while another window had the focus ($changed pixels changed)"
    expect_bright "$second" "the heads-up text of a game in play" 60 20 10 180 40

    xdotool windowfocus --sync "$window"
    wait_for_frames 2
    first=$(grab_window refocused-1)
    wait_for_frames 30
    second=$(grab_window refocused-2)
    changed=$(ship_box_changes "$first" "$second")
    ((changed == 0)) || fail "the game resumed by itself when the focus came back ($changed pixels changed)"

    press Pause
    xdotool keydown Left
    wait_for_frames 2
    missing=$("$probe" --missing "$(grab_window resumed)" "$(reference_picture paused)")
    ((missing > 0)) || fail "the pause's notice is still there once play resumed"
    first=$(grab_window resumed-1)
    wait_for_frames 5
    second=$(grab_window resumed-2)
    xdotool keyup Left
    changed=$(ship_box_changes "$first" "$second")
    ((changed > 0)) || fail "Pause did not resume the game: the ship does not turn"
    expect_running
}

# The installed game started from its desktop entry (run by tests/install/check_install.sh
# with VORRAKAI_DESKTOP_FILE and VORRAKAI_INSTALLED_BIN): the Exec line as written, the
# installed folder first on PATH, a home and XDG_DATA_HOME of its own. Save on the options
# screen and F2 in play write into $XDG_DATA_HOME/vorrakai, made private to the player,
# and nothing into the folder the game was started from.
scenario_installed_menu_entry() {
    local desktop=${VORRAKAI_DESKTOP_FILE:?} bin_dir=${VORRAKAI_INSTALLED_BIN:?} exec_line words
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    # Read the way a desktop reads it; quoting or field codes would need the full rules.
    [[ -n $exec_line && $exec_line != *[\"\'%\\]* ]] || fail "an Exec line this test cannot read: '$exec_line'"
    read -ra words <<<"$exec_line"
    local home=$scratch/home data_home=$scratch/home/data
    mkdir -p "$home"
    game_command=(env "PATH=$bin_dir:$PATH" "HOME=$home" "XDG_DATA_HOME=$data_home" "${words[@]}")
    note "starting: ${words[*]}"
    start_display
    start_game
    # Desktops match the window to its menu entry (and icon) by its class.
    local wm_class startup_class
    wm_class=$(xprop -id "$window" WM_CLASS)
    startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    [[ -n $startup_class && $wm_class == *"\"$startup_class\""* ]] ||
        fail "the window's $wm_class does not match StartupWMClass=$startup_class"
    rebind_fire_to_space_and_save
    local folder=$data_home/vorrakai tries
    for ((tries = 0; tries < 200; tries++)); do
        [[ -f $folder/game.opt ]] && break
        sleep 0.1
    done
    # Back to the title (its highlight still on Options), Start, and a screenshot.
    press Escape Up Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    press F2
    for ((tries = 0; tries < 200; tries++)); do
        compgen -G "$folder/screenshot-*.png" >/dev/null && break
        sleep 0.1
    done
    expect_running
    [[ -d $folder ]] || fail "no data folder $folder"
    [[ $(stat -c %a "$folder") == 700 ]] || fail "the data folder's mode is $(stat -c %a "$folder"), not 700"
    local expected="" value
    for value in 0 32 160 38 40 37 39; do expected+="$(le32 "$value") "; done
    [[ -f $folder/game.opt && $(bytes_of "$folder/game.opt") == "${expected% }" ]] ||
        fail "game.opt in the data folder is missing or holds the wrong settings"
    compgen -G "$folder/screenshot-*.png" >/dev/null || fail "no screenshot in the data folder after F2"
    expect_no_files
    [[ -z $(ls -A "$home" | grep -v '^data$') ]] || fail "files in the home folder: $(ls -A "$home")"
}

# The volume keys as heard: the game plays through SDL's disk audio driver, which writes the
# mixed output (44.1 kHz, 16-bit stereo, paced as a sound card would take it) to a file. In
# play, twelve shots at full volume, twelve at 3/10 (minus seven times) and twelve with the
# sound off (M): the level recorded while each round is fired falls with the volume, and is
# silence once off. "sound.opt" keeps the last setting, and nothing else is written.
scenario_sound_volume() {
    local recording=$scratch/mixed.raw
    audio_driver=disk
    export SDL_DISKAUDIOFILE=$recording
    start_display
    start_game
    [[ -f $recording ]] || fail "the disk audio driver wrote no $recording"
    press Return
    wait_for_bright "the heads-up text of play" 60 20 10 180 40
    local full lower muted
    full=$(level_while_firing)
    press minus minus minus minus minus minus minus
    lower=$(level_while_firing)
    press m
    muted=$(level_while_firing)
    note "recorded level (RMS of the samples while firing): full $full, 3/10 $lower, sound off $muted"
    expect_running
    awk -v full="$full" -v lower="$lower" 'BEGIN { exit !(full > 100 && lower > 0 && lower < 0.6 * full) }' ||
        fail "the level at 3/10 ($lower) is not well below the level at full volume ($full)"
    [[ $muted == 0.0 ]] || fail "with the sound off the recording is not silent (level $muted)"
    cmp -s "$work/sound.opt" <(printf 'volume 3\r\nsound off\r\n') ||
        fail "sound.opt holds $(bytes_of "$work/sound.opt"), expected the lines \"volume 3\" and \"sound off\""
    expect_only_files sound.opt
}

# Fires twelve shots a little apart (Space first, in case a rock took the ship) and prints
# the root mean square of the samples recorded meanwhile. The pauses here are the
# measurement itself (how long the shots are apart, and the stretch of sound recorded),
# not waits for something to happen.
level_while_firing() {
    local recording=$SDL_DISKAUDIOFILE start end shot
    xdotool key space
    sleep 0.5
    start=$(stat -c %s "$recording")
    for ((shot = 0; shot < 12; shot++)); do
        xdotool key Control_L
        sleep 0.2
    done
    sleep 0.5
    end=$(stat -c %s "$recording")
    # Whole stereo frames only: 4 bytes each.
    start=$((start / 4 * 4))
    end=$((end / 4 * 4))
    ((end > start)) || fail "nothing was recorded while firing"
    od -An -v -td2 -j "$start" -N $((end - start)) "$recording" |
        awk '{ for (i = 1; i <= NF; i++) { sum += $i * $i; count++ } } END { printf "%.1f\n", count ? sqrt(sum / count) : 0 }'
}

# Sourced by another script (tests/windows/run_e2e_windows.sh), which brings scenarios of its
# own and runs them itself.
if [[ ${BASH_SOURCE[0]} != "$0" ]]; then return 0; fi

if ! declare -F "scenario_$scenario" >/dev/null; then
    echo "unknown scenario: $scenario"
    exit 2
fi
started=$SECONDS
[[ $window_manager == wm ]] && note "under a window manager (openbox)"
"scenario_$scenario"
note "passed in $((SECONDS - started)) s"
