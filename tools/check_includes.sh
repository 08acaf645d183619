#!/usr/bin/env bash
# The house rule on includes: every arrow points down the floors of the game, so that no
# floor depends on one above it and no two folders depend on each other.
#
#   shell/                 may include all below
#   playfield/  records/   platform/ and state/ (not each other, not shell/)
#   state/                 platform/ only
#   platform/              nothing of the game; its internal/ headers are its own
#   server/                the score server, a program beside the game: records/, state/ and
#                          platform/ (to read replays), never the shell or the play field
#
# The build holds the same floors at link time: a static library per floor, linking only
# the floors below (CMakeLists.txt). This check catches what the linker cannot see: an
# include used only for a type or an inline function.
#
# SDL, libpng and FreeType are the platform's business: no game folder includes them.
# Tests, benchmarks and fuzz targets may look at any floor, and tests at the platform's
# internals. Prints each include that breaks a rule and fails when there is one.
#
#   tools/check_includes.sh [SOURCE_ROOT]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

allowed_game_folders() {
    case $1 in
        shell) echo "platform state playfield records shell" ;;
        playfield) echo "platform state playfield" ;;
        records) echo "platform state records" ;;
        state) echo "platform state" ;;
        platform) echo "platform" ;;
        server) echo "platform state records server" ;;
    esac
}

broken=0
complain() {
    echo "$1: $2" >&2
    broken=1
}

for folder in platform state playfield records shell server; do
    allowed=$(allowed_game_folders "$folder")
    while IFS= read -r file; do
        while IFS= read -r line; do
            if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]]; then
                target=${BASH_REMATCH[1]}
                case $target in
                    platform | state | playfield | records | shell | server) ;;
                    *) continue ;;  # a generated header (vorrakai_version.h lives in generated/)
                esac
                if [[ " $allowed " != *" $target "* ]]; then
                    complain "$file" "$folder/ may not include $target/ ($line)"
                fi
                if [[ $folder != platform && $line == *'"platform/internal/'* ]]; then
                    complain "$file" "the platform's internal headers are its own ($line)"
                fi
            elif [[ $folder != platform && $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"](SDL|png|ft2build|freetype|zlib) ]]; then
                complain "$file" "only platform/ talks to SDL, libpng, zlib and FreeType ($line)"
            fi
            # Ways around the rule above: a path that climbs ("../shell/flow.h") names a floor
            # only by where the file happens to stand, and a game header in angle brackets
            # (<shell/flow.h>) would be missed by it.
            if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"][^\>\"]*\.\./ ]]; then
                complain "$file" "includes name the floor from the source root, not by climbing ($line)"
            elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(platform|state|playfield|records|shell|server)/ ]]; then
                complain "$file" "the game's own headers are included in quotes, from the source root ($line)"
            fi
        done <"$file"
    done < <(find "$folder" -name '*.h' -o -name '*.cpp' -o -name '*.c' | sort)
done

if ((broken)); then
    echo "Includes that point up or sideways: see above." >&2
    exit 1
fi
echo "Includes point down only: platform <- state <- playfield, records <- shell; records <- server."
