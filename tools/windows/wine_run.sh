#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: what the scripts call for vorrakai.exe,
# and what the test programs of build-windows/ run through (tools/windows/wine_test.sh). The Wine prefix is made once, under a lock, and kept in a cache
# folder (VORRAKAI_WINE_PREFIX names another); Wine's own messages are left out.
#
#   tools/windows/wine_run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
export WINEPREFIX=${VORRAKAI_WINE_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vorrakai-wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko: the game needs neither, and the offer is a dialog.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [[ ! -f $WINEPREFIX/.vorrakai-ready ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f $WINEPREFIX/.vorrakai-ready ]]; then
        rm -rf "$WINEPREFIX"
        # Without a display: the prefix needs none, and its first start shows no window then.
        DISPLAY= wine wineboot --init >/dev/null 2>&1
        wineserver --wait
        touch "$WINEPREFIX/.vorrakai-ready"
    fi
    exec 9>&-
fi
exec wine "$@"
