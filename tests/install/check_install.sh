#!/usr/bin/env bash
# Checks the game as a player or a packager gets it, in two parts:
#
#   check_install.sh tree    SOURCE BUILD PROBE CLOSE_REQUEST
#   check_install.sh package SOURCE BUILD PROBE CLOSE_REQUEST SANITIZED
#
# tree:    `cmake --install` into a DESTDIR staging folder lands wholly under it with
#          exactly the expected files; the desktop entry and the AppStream metadata pass
#          their validators; the man page renders cleanly and says what --help says; the
#          installed game answers --help, --version and a wrong option; started from
#          the staging folder by the desktop entry's Exec line it keeps its files in the
#          player's data folder (the e2e scenario installed_menu_entry).
# package: builds the .deb with CPack, checks its name, dependencies and contents, runs
#          lintian (an error or a missing hardening flag fails), unpacks it into a scratch
#          root and starts the game from there by the Exec line in the same way. Skipped
#          (77) for a sanitized build, which must never be packaged.
#
# Everything goes into scratch folders; nothing is installed into the system.
set -euo pipefail

part=$1 source_dir=$2 build_dir=$3 probe=$4 close_request=$5 sanitized=${6:-OFF}
app_id=io.github.vorrakai.Vorrakai

fail() {
    echo "FAIL [install.$part]: $*"
    exit 1
}
note() { echo "[install.$part] $*"; }

need() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
            exit 77
        fi
    done
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorrakai-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^#define VORRAKAI_VERSION "\(.*\)"$/\1/p' "$build_dir/generated/vorrakai_version.h")
[[ -n $version ]] || fail "no version in $build_dir/generated/vorrakai_version.h"

# Every installed file, relative to the prefix: the game and nothing of its tests or tools.
expected_files() {
    echo games/vorrakai
    echo share/applications/$app_id.desktop
    local size
    for size in 16 32 48 64 128 256; do echo "share/icons/hicolor/${size}x$size/apps/$app_id.png"; done
    echo share/icons/hicolor/scalable/apps/$app_id.svg
    echo share/metainfo/$app_id.metainfo.xml
    echo games/vorrakai-scores
    echo share/man/man6/vorrakai.6.gz
    echo share/man/man6/vorrakai-scores.6.gz
    echo share/doc/vorrakai/copyright
    echo share/doc/vorrakai/changelog.gz
}

# Fails unless the folder holds exactly the expected files under the prefix.
expect_installed_files() {
    local root=$1 prefix=$2 actual expected
    actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
    expected=$(expected_files | sed "s|^|${prefix#/}/|" | sort)
    [[ $actual == "$expected" ]] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$actual") || true)"
}

# The width and height in a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }

expect_icons() {
    local share=$1 size
    for size in 16 32 48 64 128 256; do
        local icon=$share/icons/hicolor/${size}x$size/apps/$app_id.png
        [[ $(png_size "$icon") == "${size}x$size" ]] || fail "$icon is $(png_size "$icon"), not ${size}x$size"
    done
    # The scalable icon draws the same picture: rendered at 256 pixels, about as many
    # pixels are lit in all and bright around the ship as in the 256-pixel PNG.
    local svg=$share/icons/hicolor/scalable/apps/$app_id.svg
    need rsvg-convert
    rsvg-convert -w 256 -h 256 "$svg" -o "$scratch/svg-256.png" || fail "the scalable icon does not render"
    local png_counts svg_counts png_ship svg_ship
    png_counts=($("$probe" "$share/icons/hicolor/256x256/apps/$app_id.png" 0 0 256 256))
    svg_counts=($("$probe" "$scratch/svg-256.png" 0 0 256 256))
    png_ship=($("$probe" "$share/icons/hicolor/256x256/apps/$app_id.png" 64 64 128 128))
    svg_ship=($("$probe" "$scratch/svg-256.png" 64 64 128 128))
    within() { (($1 * 100 >= $2 * (100 - $3) && $1 * 100 <= $2 * (100 + $3))); }
    within "${svg_counts[0]}" "${png_counts[0]}" 5 || fail "the SVG lights ${svg_counts[0]} pixels, the PNG ${png_counts[0]}"
    within "${svg_ship[1]}" "${png_ship[1]}" 20 ||
        fail "around the ship the SVG has ${svg_ship[1]} bright pixels, the PNG ${png_ship[1]}"
}

# The installed game's answers to its command line, in an empty folder that must stay so.
expect_command_line() {
    local game=$1 folder=$scratch/command-line out status
    mkdir -p "$folder"
    out=$(cd "$folder" && "$game" --version) || fail "--version failed"
    [[ $out == "vorrakai $version" ]] || fail "--version says '$out', not 'vorrakai $version'"
    out=$(cd "$folder" && "$game" --help) || fail "--help failed"
    [[ $out == usage:* ]] || fail "--help does not start with the usage: $out"
    status=0
    (cd "$folder" && "$game" --no-such-option >"$scratch/out" 2>"$scratch/err") || status=$?
    ((status == 2)) || fail "an unknown option exits with $status, not 2"
    [[ ! -s $scratch/out ]] || fail "an unknown option printed on standard output"
    [[ $(wc -l <"$scratch/err") == 1 ]] || fail "an unknown option printed more than one line: $(cat "$scratch/err")"
    grep -q -- "--no-such-option" "$scratch/err" || fail "the error does not name the option"
    [[ -z $(ls -A "$folder") ]] || fail "the command line wrote files: $(ls -A "$folder")"
    # The man page documents every option --help shows.
    # (The page is read whole first: grep -q stops reading at its first match, and with
    # pipefail the writer cut off by that would fail the check.)
    local option page
    page=$(zcat "$manpage" | sed 's/\\-/-/g')
    for option in $("$game" --help | grep -o -- '--[a-z-]*' | sort -u); do
        grep -q -- "$option" <<<"$page" || fail "the man page does not mention $option"
    done
}

# The installed score server: its command line and man page, no display library among its
# dependencies, and a start that finds the game beside it as its verifier and stops on
# SIGTERM.
expect_score_server() {
    local server=$1 page=$2 folder=$scratch/score-server out option
    mkdir -p "$folder"
    out=$("$server" --version) || fail "vorrakai-scores --version failed"
    [[ $out == "vorrakai-scores $version" ]] || fail "vorrakai-scores --version says '$out'"
    out=$("$server" --help) || fail "vorrakai-scores --help failed"
    [[ $out == usage:* ]] || fail "vorrakai-scores --help does not start with the usage"
    local text
    text=$(zcat "$page" | sed 's/\\-/-/g')
    for option in $("$server" --help | grep -o -- '--[a-z-]*' | sort -u); do
        grep -q -- "$option" <<<"$text" || fail "the server's man page does not mention $option"
    done
    if command -v man >/dev/null; then
        local warnings
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render $page"
        [[ -z $warnings ]] || fail "the server's man page renders with warnings: $warnings"
    fi
    ! objdump -p "$server" | grep -E 'NEEDED +lib(SDL|png|freetype)' ||
        fail "vorrakai-scores depends on a display or picture library"
    # A sanitized game reserves terabytes of address space for its shadow memory, more than
    # the verifier's default limit allows: the sanitized build's server lets it have that.
    local limits=()
    [[ $sanitized == ON ]] && limits=(--verify-memory 0)
    (cd "$folder" && exec "$server" --listen 127.0.0.1:0 "${limits[@]}") 2>"$folder/log" &
    local pid=$! waited
    for waited in $(seq 100); do
        grep -q "listening on http://127.0.0.1:" "$folder/log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "listening on http://127.0.0.1:.*verifier $(dirname "$server")/vorrakai (version $version)" "$folder/log" ||
        { kill "$pid" 2>/dev/null || true; fail "the installed server did not start with the game beside it: $(cat "$folder/log")"; }
    kill -TERM "$pid"
    wait "$pid" || fail "the server did not stop cleanly on SIGTERM: $(cat "$folder/log")"
    [[ -f $folder/scores.db ]] || fail "the server kept no scores.db in its folder"
    note "vorrakai-scores: command line, man page, dependencies and a start beside the game: fine"
}

validate_metadata() {
    local share=$1
    desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate failed"
    appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate failed"
    grep -q "<release version=\"$version\"" "$share/metainfo/$app_id.metainfo.xml" ||
        fail "the metadata has no release entry for $version"
    if command -v man >/dev/null; then
        local warnings
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null) || fail "man cannot render the man page"
        [[ -z $warnings ]] || fail "the man page renders with warnings: $warnings"
    fi
}

# Starts the installed game by the desktop entry's Exec line under its own Xvfb, and checks
# where its files go (tests/e2e/run_e2e.sh, scenario installed_menu_entry).
start_from_menu_entry() {
    local bin_dir=$1 share=$2
    need Xvfb xdotool xwininfo xprop xwd
    VORRAKAI_DESKTOP_FILE=$share/applications/$app_id.desktop VORRAKAI_INSTALLED_BIN=$bin_dir \
        bash "$source_dir/tests/e2e/run_e2e.sh" "$bin_dir/vorrakai" "$probe" "$close_request" installed_menu_entry ||
        fail "the game started from its menu entry did not behave"
}

case $part in
tree)
    need desktop-file-validate appstreamcli
    # A prefix of its own and a DESTDIR on top: nothing may land outside the staging folder.
    stage=$scratch/stage
    DESTDIR=$stage cmake --install "$build_dir" --prefix /opt/vorrakai >"$scratch/install.log" ||
        { cat "$scratch/install.log"; fail "cmake --install failed"; }
    while read -r installed; do
        [[ $installed == /opt/vorrakai/* ]] || fail "installed outside the prefix: $installed"
    done <"$build_dir/install_manifest.txt"
    expect_installed_files "$stage" /opt/vorrakai
    note "the install tree holds the $(expected_files | wc -l) expected files and no others"
    share=$stage/opt/vorrakai/share
    manpage=$share/man/man6/vorrakai.6.gz
    expect_icons "$share"
    validate_metadata "$share"
    note "desktop-file-validate, appstreamcli validate --no-net and man: clean"
    expect_command_line "$stage/opt/vorrakai/games/vorrakai"
    expect_score_server "$stage/opt/vorrakai/games/vorrakai-scores" "$share/man/man6/vorrakai-scores.6.gz"
    start_from_menu_entry "$stage/opt/vorrakai/games" "$share"
    ;;
package)
    if [[ $sanitized == ON ]]; then
        echo "SKIP: a sanitized build is never packaged; the package is built and checked from build/"
        exit 77
    fi
    need cpack dpkg-deb dpkg-shlibdeps lintian
    # The changelog's newest entry is this version, as Debian requires.
    [[ $(head -n 1 "$source_dir/packaging/changelog") == "vorrakai ($version) "* ]] ||
        fail "packaging/changelog does not start with an entry for $version"
    cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log"; fail "cpack failed"; }
    deb=$scratch/package/vorrakai_${version}_$(dpkg --print-architecture).deb
    [[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/package")"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libpng16-16 libfreetype6 libsqlite3-0 libpq5; do
        grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
    done
    [[ $(dpkg-deb -f "$deb" Recommends) == *libdecor-0-plugin-1-cairo* ]] ||
        fail "the package does not recommend the plugin that draws a Wayland window's title bar"
    [[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the package is not in section games"
    note "$(basename "$deb") made in $SECONDS s, Depends: $depends"

    lintian_log=$scratch/lintian.log
    status=0
    lintian --fail-on error --display-info "$deb" >"$lintian_log" 2>&1 || status=$?
    cat "$lintian_log"
    ((status == 0)) || fail "lintian reports errors"
    # The game is built as Debian builds it: fortified, with a stack protector, read-only
    # relocations and every symbol bound at start. Lintian says so in its notes
    # (hardening-*) when one of them is missing.
    ! grep -E '^[EWI]: .*hardening-' "$lintian_log" || fail "lintian finds the game built without hardening"
    note "lintian: $(grep -c '^E:' "$lintian_log" || true) errors, $(grep -c '^W:' "$lintian_log" || true) warnings (at $SECONDS s)"

    root=$scratch/root
    dpkg-deb -x "$deb" "$root"
    expect_installed_files "$root" /usr
    [[ $(file -b "$root/usr/games/vorrakai") == *", stripped"* ]] || fail "the packaged game is not stripped"
    [[ $(file -b "$root/usr/games/vorrakai-scores") == *", stripped"* ]] || fail "the packaged score server is not stripped"
    share=$root/usr/share
    manpage=$share/man/man6/vorrakai.6.gz
    expect_icons "$share"
    expect_command_line "$root/usr/games/vorrakai"
    expect_score_server "$root/usr/games/vorrakai-scores" "$share/man/man6/vorrakai-scores.6.gz"
    start_from_menu_entry "$root/usr/games" "$share"
    ;;
*)
    fail "unknown part: $part"
    ;;
esac
note "passed in $SECONDS s"
