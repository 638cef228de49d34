#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building and testing need, if missing,
# and the npm packages of the VNC client tests at their locked versions;
# or, given package names, those Debian packages only.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libfreetype-dev fonts-dejavu-core libpng-dev libsdl2-dev libcap-dev libdeflate-dev
          xvfb xauth libxtst-dev libx11-dev libsigrok-dev sigrok-cli
          clang dpkg-dev fakeroot file lintian appstream desktop-file-utils libgl1-mesa-dri libglx-mesa0
          libvncserver-dev novnc chromium iproute2 qemu-user)
command -v npm >/dev/null || [ $# -gt 0 ] || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
if [ $# -eq 0 ]; then
  lock=tests/vnc/package-lock.json
  if [ -f "$lock" ] && { [ ! -d tests/vnc/node_modules ] || [ "$lock" -nt tests/vnc/node_modules ]; }; then
    (cd tests/vnc && npm ci --no-audit --no-fund --loglevel=error)
    touch tests/vnc/node_modules
  fi
fi
