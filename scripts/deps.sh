#!/usr/bin/env bash
# Installs the Debian packages the module needs to build, run and test.
# Safe to run again: it asks apt only when something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  libsqlite3-dev libpq-dev unixodbc unixodbc-dev odbc-postgresql
  postgresql
  fonts-noto-cjk fonts-wqy-microhei fontconfig
  libqt6printsupport6 libxlsxwriter-dev
  python3-openpyxl poppler-utils
  libreoffice-calc-nogui
  xvfb openbox x11-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; else SUDO=; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
