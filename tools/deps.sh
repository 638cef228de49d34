#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing:
#   tools/deps.sh --run     what building and running the two programs needs
#   tools/deps.sh           that, what testing needs, and the npm packages of
#                           the VNC client tests at their locked versions
#   tools/deps.sh NAME...   those Debian packages only
set -euo pipefail
cd "$(dirname "$0")/.."
run=(build-essential cmake pkg-config libfreetype-dev fonts-dejavu-core libpng-dev libsdl2-dev libx11-dev libcap-dev
     libdeflate-dev libvncserver-dev libsigrok-dev)
test=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libxtst-dev sigrok-cli
      clang dpkg-dev fakeroot file lintian appstream desktop-file-utils libgl1-mesa-dri libglx-mesa0
      novnc chromium iproute2 qemu-user librsvg2-bin libcap2-bin)
mode=test
if [ "${1:-}" = --run ]; then
  mode=run
  packages=("${run[@]}")
elif [ $# -gt 0 ]; then
  mode=named
  packages=("$@")
else
  packages=("${run[@]}" "${test[@]}")
  command -v npm >/dev/null || packages+=(nodejs npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # Running needs no package's recommendations; the tests' tools bring theirs.
  recommends=()
  [ $mode != run ] || recommends=(--no-install-recommends)
  $sudo apt-get update -qq
  # The downloaded archives go once installed: they are a gigabyte for the tests' tools.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o APT::Keep-Downloaded-Packages=false \
    "${recommends[@]}" "${missing[@]}"
fi
if [ $mode = test ]; then
  lock=tests/vnc/package-lock.json
  if [ -f "$lock" ] && { [ ! -d tests/vnc/node_modules ] || [ "$lock" -nt tests/vnc/node_modules ]; }; then
    (cd tests/vnc && npm ci --no-audit --no-fund --loglevel=error)
    touch tests/vnc/node_modules
  fi
fi
