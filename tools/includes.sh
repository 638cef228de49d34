#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the include graph of a source tree (the repository's root by
# default): program code (capture, view, display, app, common) reaches the
# platform only through platform/os.h, the platform includes nothing of the
# program, and the folders of the platform and of the program include one
# another one way only; the program's tests (and the support that every test
# links) include no platform internal either. Prints each fault; exits 1 on
# any.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
status=0

# A file's or an included header's folder: platform/<part> for the
# platform's pieces, platform for its public headers, the top folder else.
folder() {
  case $1 in
    platform/*/*) local rest=${1#platform/}; echo "platform/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo . ;;
  esac
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -n 's/^#include "\([^"]*\)".*/\1/p' <<<"${line#*:}")
  [ -n "$header" ] || continue
  from=$(folder "$file")
  case $from in
    capture|view|display|app|common)
      case $header in
        platform/os.h) ;;
        platform/*) echo "$file: program code includes $header (only platform/os.h is the platform's)"; status=1 ;;
      esac ;;
    platform*)
      case $header in
        capture/*|view/*|display/*|app/*|common/*) echo "$file: the platform includes the program's $header"; status=1 ;;
      esac ;;
  esac
  to=$(folder "$header")
  [ "$from" = "$to" ] || echo "$from $to" >>"$edges"
done < <(grep -rH '^#include "' platform capture view display app common 2>/dev/null || true)

# The program's tests drive the platform as the program does, through its
# public headers, plus the test interface; internals are for the platform's
# own tests.
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -n 's/^#include "\([^"]*\)".*/\1/p' <<<"${line#*:}")
  case $header in
    platform/*/*) echo "$file: a program test includes $header (only the platform's public headers and platform/testapi.h)"; status=1 ;;
  esac
done < <(cd tests 2>/dev/null && grep -rH '^#include "' capture view display app common edition_no support 2>/dev/null |
         sed 's|^|tests/|' || true)

# tsort fails on a cycle and names the folders on it.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.err"; then
  echo "the include graph has a cycle:"
  sed -n 's/^tsort: //p' "$edges.err"
  status=1
fi
rm -f "$edges.err"
exit $status
