#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (windows offscreen and
# on a private X desktop, a private PostgreSQL server on loopback, both started
# and stopped by the tests).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 1200
