#!/usr/bin/env bash
# Installs what is missing, builds Vellumex and runs its main job.
# Until the archive server lands, the main job is the command-line tool: it packs this README into
# the stored-file container, unpacks it again and shows that the checksums agree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"

cli="$root/build/Client/cli/vellumex-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" crc32 "$root/README.md"
"$cli" pack "$root/README.md" "$work/README.vx"
"$cli" unpack "$work/README.vx" "$work/README.md"
"$cli" crc32 "$work/README.md"
cmp "$root/README.md" "$work/README.md" && echo "Round trip through the container: identical."
