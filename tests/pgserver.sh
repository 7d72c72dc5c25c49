#!/usr/bin/env bash
# Starts or stops a private PostgreSQL server on loopback for the tests.
#   pgserver.sh start STATE_DIR   -> writes STATE_DIR/conninfo (libpq key=value text)
#   pgserver.sh stop STATE_DIR
set -euo pipefail
cmd=$1; state=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_pg() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  if [ -f "$state/pid" ]; then bash "$0" stop "$state" || true; fi
  rm -rf "$state"; mkdir -p "$state"
  data=$(mktemp -d -t pgtest.XXXXXX)
  echo "$data" > "$state/datadir"
  if [ "$(id -u)" = 0 ]; then chown postgres "$data"; chmod 700 "$data"; fi
  as_pg "$bindir/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$state/initdb.log" 2>&1
  for attempt in $(seq 1 40); do
    port=$(( 20000 + (RANDOM % 20000) ))
    if as_pg "$bindir/pg_ctl" -D "$data" -l "$data/server.log" -w -t 30 \
         -o "-h 127.0.0.1 -p $port -k $data -c fsync=off -c max_connections=50" start >/dev/null 2>&1; then
      printf 'host=127.0.0.1 port=%s user=postgres dbname=postgres\n' "$port" > "$state/conninfo"
      echo "$port" > "$state/port"
      echo started > "$state/pid"
      echo "PostgreSQL test server on 127.0.0.1:$port"
      exit 0
    fi
  done
  cat "$data/server.log" >&2 || true
  exit 1
  ;;
stop)
  [ -f "$state/datadir" ] || exit 0
  data=$(cat "$state/datadir")
  as_pg "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$data" "$state/pid"
  ;;
*) echo "usage: pgserver.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
