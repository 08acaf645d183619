#!/usr/bin/env bash
# Shared set-up of ./play and ./test: install the Debian packages that are missing,
# configure once, build. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
    cmake g++ pkg-config make
    libsdl2-dev libsdl2-mixer-dev libpng-dev zlib1g-dev libfreetype-dev
    libgtest-dev googletest libbenchmark-dev
    fonts-play
    xvfb xdotool x11-utils x11-apps libx11-dev
    clang libclang-rt-14-dev
    dpkg-dev lintian desktop-file-utils appstream file man-db librsvg2-bin
)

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
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

bash tools/build.sh "${VORRAKAI_BUILD_DIR:-build}"
