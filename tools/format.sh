#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats the C++ sources by .clang-format with clang-format 14 (other
# versions lay some lines out differently). With --check it changes nothing:
# it lists the files whose layout differs and fails if there is one.
# Folders or files given (relative to the top of the tree) limit it to those.
#   tools/format.sh --check            tools/format.sh view platform/pm
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
tools/deps.sh clang-format-14
# The include-graph test's sample trees are data, laid out as the test needs.
mapfile -t files < <(git ls-files -- "${@:-.}" | grep -E '\.(cpp|h)$' | grep -v '^tests/data/' || true)
[ ${#files[@]} -gt 0 ] || { echo "format.sh: no C++ files in: ${*:-.}" >&2; exit 2; }
if [ $check -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" clang-format-14 -i --style=file
  exit 0
fi
differ=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$(nproc)" sh -c 'for f; do clang-format-14 --style=file "$f" | cmp -s "$f" - || echo "$f"; done' sh |
  sort)
if [ -n "$differ" ]; then
  echo "$differ"
  echo "format.sh: $(echo "$differ" | wc -l) file(s) differ from .clang-format; tools/format.sh rewrites them" >&2
  exit 1
fi
