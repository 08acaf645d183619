#!/usr/bin/env bash
# Shared set-up of ./play and ./test: install the Debian packages that are missing,
# configure, build. Quiet and quick when everything is already there.
#
#   tools/setup.sh game    what ./play needs: the game's packages, the game alone built
#   tools/setup.sh package the game and its score server built as for `game`, then their
#                          Debian package (build/vorrakai_<version>_amd64.deb)
#   tools/setup.sh scores  what ./play --scores needs: the game and the score server
#   tools/setup.sh web     what ./play --web needs: the browser build's packages, its
#                          libraries (built once from Debian's sources, tools/web/) and the
#                          game as a page in build-web/
#   tools/setup.sh windows what ./play --windows needs: Debian's MinGW-w64 and Wine, the
#                          libraries (built once from Debian's sources, tools/windows/), and
#                          the game, its tests and its zip in build-windows/
#   tools/setup.sh         what ./test needs: every package, the game, tests and benchmarks
set -euo pipefail
mode=${1:-all}
build_dir=${VORRAKAI_BUILD_DIR:-build}

game_packages=(
    cmake g++ pkg-config make
    # dpkg-buildflags gives the compile and link flags Debian builds with, which the game is
    # built with (so the game played is the game packaged); dpkg-shlibdeps works out the
    # package's dependencies.
    dpkg-dev
    libsdl2-dev libsdl2-mixer-dev libpng-dev zlib1g-dev libfreetype-dev
    fonts-play
    # The world's table, when a player turns it on: HTTPS with the system's certificates,
    # and the score server's JSON answers.
    libcurl4-openssl-dev ca-certificates nlohmann-json3-dev
    # A native Wayland window's title bar and borders: SDL draws them through libdecor,
    # which has nothing to draw with until a plugin is installed.
    libdecor-0-plugin-1-cairo
)
# The score server (server/): HTTP, JSON, its two stores and the digest of a replay's bytes;
# PostgreSQL's server for its tests, which start one of their own.
server_packages=(
    libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev
)
test_packages=(
    libgtest-dev googletest libbenchmark-dev
    xvfb xdotool x11-utils x11-apps libx11-dev openbox weston
    clang libclang-rt-14-dev clang-format
    lintian desktop-file-utils appstream file man-db librsvg2-bin
    # Counts the instructions of a frame (bench/frame_instructions.sh).
    valgrind
    # The score server's tests start a PostgreSQL of their own (initdb, pg_ctl).
    postgresql
)

# The browser build: Debian's emscripten, node for its tools, the page's server and the
# browser tests, chromium to run them, dpkg-dev to unpack the libraries' source packages,
# and GoogleTest's sources for the tests that run as WebAssembly.
web_packages=(cmake make fonts-play dpkg-dev emscripten nodejs chromium googletest)

# The Windows build: Debian's cross compiler (the variant with POSIX threads), Wine to run
# the tests, icoutils for the icon, dpkg-dev to unpack the libraries' source packages,
# GoogleTest's sources for the tests, and unzip to look into the zip.
windows_packages=(cmake make fonts-play dpkg-dev g++-mingw-w64-x86-64-posix wine wine64 icoutils googletest unzip)

packages=("${game_packages[@]}")
[[ $mode == game ]] || packages+=("${server_packages[@]}")
[[ $mode == game || $mode == package || $mode == scores ]] || packages+=("${test_packages[@]}")
[[ $mode == web ]] && packages=("${web_packages[@]}")
[[ $mode == windows ]] && packages=("${windows_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    # Another apt run (an update in the background) may hold the lock for a while.
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ $mode == web ]]; then
    bash tools/web/build.sh "${VORRAKAI_WEB_BUILD_DIR:-build-web}"
elif [[ $mode == windows ]]; then
    bash tools/windows/build.sh "${VORRAKAI_WINDOWS_BUILD_DIR:-build-windows}"
elif [[ $mode == scores || $mode == package ]]; then
    # The game (the server's verifier) and the score server, in the build folder as it is
    # set up (the game alone, for a new one); a folder set up before the server's packages
    # were there is told to build it now.
    if [[ -f $build_dir/CMakeCache.txt ]] && ! grep -q "^VORRAKAI_SERVER:STRING=ON$" "$build_dir/CMakeCache.txt"; then
        cmake -DVORRAKAI_SERVER=ON "$build_dir" >"$build_dir/last-configure.log" ||
            { cat "$build_dir/last-configure.log"; exit 1; }
    fi
    VORRAKAI_BUILD_TARGET="vorrakai vorrakai-scores" bash tools/build.sh --keep-settings game "$build_dir"
elif [[ $mode == game ]]; then
    # The game alone. A build folder that ./test has set up keeps its settings (changing
    # them would only make the next ./test configure again); a new one gets no tests
    # (the preset "game" in CMakePresets.json).
    VORRAKAI_BUILD_TARGET=vorrakai bash tools/build.sh --keep-settings game "$build_dir"
else
    bash tools/build.sh default "$build_dir"
fi
if [[ $mode == package ]]; then
    cmake --build "$build_dir" --target package >"$build_dir/last-package.log" 2>&1 ||
        { cat "$build_dir/last-package.log"; echo "Making the Debian package failed." >&2; exit 1; }
    ls "$build_dir"/vorrakai_*.deb
fi
