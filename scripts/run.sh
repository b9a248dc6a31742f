#!/usr/bin/env bash
# Installs what is missing, builds Vellumex and runs its main job: the archive server on a demo
# archive (created on SQLite the first time, with a generated administrator password that is
# printed once and kept in build/demo/admin-password.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
exec "$server" serve --port "$port"
