#!/usr/bin/env bash
# The score server's figures (docs/performance.md): starts a PostgreSQL of its own (initdb
# into a scratch folder and pg_ctl on a private socket, as nobody when run as root), runs
# build/score_server_bench against it and SQLite, and stops it.
#
#   bench/score_server.sh [BUILD_DIR]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
bin=$(ls -d /usr/lib/postgresql/*/bin | tail -n 1)
scratch=$(mktemp -d /tmp/vorrakai-bench-pg-XXXXXX)
as_db_user=()
if [[ $(id -u) -eq 0 ]]; then
    chown 65534:65534 "$scratch"
    as_db_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
stop() {
    "${as_db_user[@]}" "$bin/pg_ctl" -D "$scratch/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap stop EXIT
"${as_db_user[@]}" "$bin/initdb" -D "$scratch/data" -U postgres --auth=trust -E UTF8 >"$scratch/initdb.log"
"${as_db_user[@]}" "$bin/pg_ctl" -D "$scratch/data" -o "-k $scratch -c listen_addresses=''" -l "$scratch/log" -w start >/dev/null
"$build_dir/score_server_bench" "$build_dir/vorrakai-scores" "$build_dir/vorrakai" "$source_dir" \
    "postgresql:///postgres?host=$scratch&user=postgres"
