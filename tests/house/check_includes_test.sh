#!/usr/bin/env bash
# The include check itself: it must pass on the game's tree, and fail, naming the file, on a
# small tree where an arrow points up, sideways, or into the platform's libraries.
#
#   tests/house/check_includes_test.sh SOURCE_ROOT
set -euo pipefail
source_root=$1
check=$source_root/tools/check_includes.sh

bash "$check" "$source_root" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{platform/internal,state,playfield,records,shell,server}
printf '#include "platform/canvas.h"\n' >"$scratch/state/good.h"
printf '#include "state/game_values.h"\n#include "platform/canvas.h"\n' >"$scratch/playfield/good.cpp"
printf '#include "records/options.h"\n#include "playfield/ship.h"\n' >"$scratch/shell/good.cpp"
printf '#include "records/replay_file.h"\n#include "state/bindings.h"\n#include "platform/files.h"\n#include "server/store.h"\n' >"$scratch/server/good.cpp"
bash "$check" "$scratch" >/dev/null || { echo "a clean tree was refused" >&2; exit 1; }

failures=0
expect_refused() {  # file, line
    local file=$1 line=$2
    rm -f "$scratch"/*/bad.*
    printf '%s\n' "$line" >"$scratch/$file"
    if output=$(bash "$check" "$scratch" 2>&1); then
        echo "not refused: $file with $line" >&2
        failures=1
    elif [[ $output != *"$file"* ]]; then
        echo "refused without naming $file: $output" >&2
        failures=1
    fi
}
expect_refused playfield/bad.cpp '#include "shell/flow.h"'
expect_refused records/bad.cpp '#include "playfield/ship.h"'
expect_refused playfield/bad.h '#include "records/options.h"'
expect_refused state/bad.h '#include "playfield/ship.h"'
expect_refused platform/bad.cpp '#include "state/game_values.h"'
expect_refused shell/bad.cpp '#include "platform/internal/placement.h"'
expect_refused records/bad.cpp '#include <SDL.h>'
expect_refused shell/bad.cpp '#  include <png.h>'
expect_refused records/bad.cpp '#include "SDL.h"'
expect_refused playfield/bad.cpp '#include "../shell/flow.h"'
expect_refused shell/bad.cpp '#include "../records/options.h"'
expect_refused playfield/bad.cpp '#include <shell/flow.h>'
expect_refused shell/bad.cpp '#include <records/options.h>'
# The score server reads replays with the records floor and nothing of the game above it;
# the game never reaches into the server.
expect_refused server/bad.cpp '#include "shell/replay.h"'
expect_refused server/bad.h '#include "playfield/ship.h"'
expect_refused server/bad.cpp '#include <SDL.h>'
expect_refused server/bad.cpp '#include "../records/replay_file.h"'
expect_refused server/bad.cpp '#include <server/store.h>'
expect_refused shell/bad.cpp '#include "server/store.h"'
expect_refused records/bad.cpp '#include "server/names.h"'
exit $failures
