#!/usr/bin/env bash
# Start-up time of vorrakai.exe under Wine beside the native game's, under a private Xvfb:
# from starting the process to the title's name drawn in its window, as a player sees it
# (xwd of the window every 10 ms, so about 10 ms coarser than bench/startup.sh). The first
# run under Wine also starts Wine's server, and is shown apart. Prints each run and the
# medians. Usage: bench/startup_windows.sh [runs] (default 10). Needs the native build
# (build/) and the Windows one (build-windows/, ./play --windows).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${VORRAKAI_BUILD_DIR:-$PWD/build}
windows_build=${VORRAKAI_WINDOWS_BUILD_DIR:-$PWD/build-windows}
probe=$build/picture_probe
wine_run=$PWD/tools/windows/wine_run.sh
[[ -x $build/vorrakai && -x $probe && -f $windows_build/vorrakai.exe ]] ||
    { echo "build both games first (./test, or tools/build.sh and ./play --windows)" >&2; exit 1; }

work=$(mktemp -d)
cp "$windows_build/vorrakai.exe" "$work/"
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
export DISPLAY=:$display SDL_AUDIODRIVER=dummy
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT

# Milliseconds from start to the title "Vorrakai" bright in the window (0 when it did not
# come within 30 s).
time_to_title() {
    local start pid window="" counts tries
    start=$(date +%s%N)
    (cd "$work" && exec "$@" >/dev/null 2>&1) &
    pid=$!
    for ((tries = 0; tries < 3000; tries++)); do
        if [[ -z $window ]]; then
            window=$(xdotool search --onlyvisible --name '^Vorrakai$' 2>/dev/null | head -n 1 || true)
        fi
        if [[ -n $window ]] && xwd -silent -id "$window" -out "$work/shown.xwd" 2>/dev/null; then
            counts=($("$probe" "$work/shown.xwd" 200 100 400 45 2>/dev/null || echo 0 0))
            ((counts[1] >= 100)) && break
        fi
        sleep 0.01
    done
    local ms=$((($(date +%s%N) - start) / 1000000))
    ((tries < 3000)) || ms=0
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    echo "$ms"
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

echo "first run under Wine (its server starting too): $(time_to_title "$wine_run" "$work/vorrakai.exe") ms"
sleep 1
wine_times=() native_times=()
for ((i = 1; i <= runs; i++)); do
    wine_times+=("$(time_to_title "$wine_run" "$work/vorrakai.exe")")
    sleep 1
    native_times+=("$(SDL_VIDEODRIVER=x11 time_to_title "$build/vorrakai")")
    echo "run $i: Wine ${wine_times[-1]} ms, native ${native_times[-1]} ms"
done
echo "median to the title: Wine $(median "${wine_times[@]}") ms, native $(median "${native_times[@]}") ms"
