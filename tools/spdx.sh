#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line, as above, at the top of every C++, CMake,
# shell and JavaScript file of the tree that lacks it (below a #! line).
# With --check it changes nothing: it lists those files and fails if there
# is one.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = --check ] && check=1
tag='SPDX-License-Identifier: GPL-3.0-or-later'
missing=0
while IFS= read -r f; do
  case "$f" in
    *.cpp | *.h | *.js | *.mjs | *.cjs) line="// $tag" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | .ci/run) line="# $tag" ;;
    *) continue ;;
  esac
  head -n 2 "$f" | grep -q "$tag" && continue
  missing=$((missing + 1))
  echo "$f"
  [ $check -eq 1 ] && continue
  if head -n 1 "$f" | grep -q '^#!'; then
    { head -n 1 "$f"; echo "$line"; tail -n +2 "$f"; } >"$f.spdx"
  else
    { echo "$line"; cat "$f"; } >"$f.spdx"
  fi
  chmod --reference="$f" "$f.spdx"
  mv "$f.spdx" "$f"
done < <(git ls-files)
if [ $check -eq 1 ] && [ $missing -gt 0 ]; then
  echo "spdx.sh: $missing file(s) lack the licence line; tools/spdx.sh adds it" >&2
  exit 1
fi
