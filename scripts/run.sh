#!/usr/bin/env bash
# Installs what is missing, builds Vellumex and runs its main job: the archive server on a demo
# archive (created on SQLite the first time, with a generated administrator password that is
# printed once and kept in build/demo/admin-password.txt), and, when a display is present
# (DISPLAY or WAYLAND_DISPLAY set), the desktop client connected to it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The programs only: the tests are built and run by scripts/test.sh.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build"

server="$root/build/server/host/VellumexServer"
config="$root/build/server/host/VellumexServer.ini"
demo="$root/build/demo"
port=${VELLUMEX_PORT:-2010}

if ! grep -q '^Data source=' "$config" 2>/dev/null; then
  mkdir -p "$demo"
  password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | head -c 12)
  VELLUMEX_DEMO_PASSWORD="$password" "$server" init --name "Demo Archive" --storage "$demo/storage" \
    --group "Administrators" --user admin --password-env VELLUMEX_DEMO_PASSWORD --database "$demo/demo.vxdb"
  umask 077
  printf '%s\n' "$password" > "$demo/admin-password.txt"
  echo "Demo archive created. Log in as 'admin' with password: $password"
fi

echo "Try: VELLUMEX_PASSWORD=\$(cat $demo/admin-password.txt) $root/build/Client/cli/vellumex-cli --port $port --user admin folders"

client="$root/build/Client/app/Vellumex"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ ! -x "$client" ]; then
  exec "$server" serve --port "$port"
fi

# With a display the desktop client comes up too, pointed at this server: its settings file lies
# beside it, and only its "Connection" section is rewritten (language and last user stay).
settings="$root/build/Client/app/Vellumex.ini"
next=$(mktemp)
{
  printf '[Connection]\nType=1\nHost=127.0.0.1\nTCP=%s\n\n' "$port"
  if [ -f "$settings" ]; then
    awk '/^[[:space:]]*\[/ { skip = (tolower($0) ~ /^[[:space:]]*\[connection\]/) } !skip' "$settings"
  fi
} > "$next"
mv "$next" "$settings"

"$server" serve --port "$port" &
server_pid=$!
client_pid=
trap 'kill $server_pid $client_pid 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
for _ in $(seq 1 150); do
  kill -0 "$server_pid" 2>/dev/null || break
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    "$client" &
    client_pid=$!
    echo "Vellumex client started; log in as 'admin'. Stop the server with Ctrl+C."
    break
  fi
  sleep 0.2
done
wait "$server_pid"
