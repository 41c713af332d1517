#!/usr/bin/env bash
# A PostgreSQL 15 cluster of a test's own, in a folder of its own, as an unprivileged user:
# PostgreSQL refuses to run as root, and CI runs as root (then the cluster runs as the package's
# postgres user). Listens on 127.0.0.1 only.
#   pg_cluster.sh start DIR PORT|auto [DATABASE...]   prints the address of the first database
#                                                     (auto: a port that is free now)
#   pg_cluster.sh stop DIR
# Exits with 77 when PostgreSQL is not installed (the package postgresql; scripts/deps.sh test).
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
cmd=$1
dir=$2
run() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}
case $cmd in
  start)
    port=$3
    shift 3
    if [ "$port" = auto ]; then
      port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    fi
    if [ ! -x "$bin/initdb" ] || { [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; }; then
      echo "PostgreSQL 15 is not installed (package postgresql)" >&2
      exit 77
    fi
    mkdir -p "$dir"
    # The postgres user must reach the folder through the test's own.
    [ "$(id -u)" -eq 0 ] && chmod a+x "$(dirname "$dir")" && chown postgres "$dir"
    run "$bin/initdb" -D "$dir/data" -A trust -U board -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    run "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=300" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    first=""
    for db in "${@:-board}"; do
      run "$bin/createdb" -h 127.0.0.1 -p "$port" -U board "$db"
      [ -n "$first" ] || first=$db
    done
    echo "postgresql://board@127.0.0.1:$port/$first"
    ;;
  stop)
    [ -d "$dir/data" ] && run "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    ;;
  *) echo "usage: pg_cluster.sh start DIR PORT [DATABASE...] | stop DIR" >&2; exit 2 ;;
esac
