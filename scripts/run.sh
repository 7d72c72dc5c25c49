#!/usr/bin/env bash
# Installs what is needed, builds, creates the demo database once and runs
# the module in the host stand-in on it. Arguments go to plughost.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
bin="$root/build/bin"
if [ ! -f "$bin/data/unit.db" ]; then
  mkdir -p "$bin/data"
  "$bin/hostdb" --sqlite "$bin/data/unit.db"
fi
exec "$bin/plughost" "$@"
