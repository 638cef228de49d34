#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the demo bench.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/sample ]; then
  exec build/sample "$@"
fi
echo "build/sample does not exist yet: the platform is built, the program is not."
