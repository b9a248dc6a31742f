#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server on loopback for the test suite.
#   eval "$(scripts/pg-test-server.sh start)"   # prints the VELLUMEX_TEST_PG=... line to export
#   scripts/pg-test-server.sh stop
# The server lives in a temporary folder with fsync off; it holds nothing worth keeping.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
state=${VELLUMEX_PG_STATE:-/tmp/vellumex-test-pg}
port=${VELLUMEX_PG_PORT:-55432}

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "${1:-}" in
start)
  [ -n "$bin" ] || { echo "PostgreSQL server programs are not installed" >&2; exit 1; }
  if [ -f "$state/data/postmaster.pid" ] && as_postgres "$bin/pg_ctl" -D "$state/data" status >/dev/null 2>&1; then
    echo "export VELLUMEX_TEST_PG='host=127.0.0.1 port=$port user=postgres'"
    exit 0
  fi
  rm -rf "$state"
  mkdir -p "$state"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$state"
  chmod 700 "$state"
  as_postgres "$bin/initdb" -D "$state/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$state/initdb.log" 2>&1
  as_postgres "$bin/pg_ctl" -D "$state/data" -l "$state/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $state -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null
  echo "export VELLUMEX_TEST_PG='host=127.0.0.1 port=$port user=postgres'"
  ;;
stop)
  [ -d "$state/data" ] && as_postgres "$bin/pg_ctl" -D "$state/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$state"
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
