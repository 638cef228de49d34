#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the include graph of a source tree (the repository's root by
# default) against the ranked folders of tools/layers: every include of a
# header of the tree (quoted, in angle brackets, indented, through "../") goes
# to its own folder or one listed before it, folders of one rank include one
# another without a circle, code that sees only platform/os.h or only the
# platform's public headers includes no other of the platform's, and every
# folder is listed. Where the tree has a HACKING.md, its tables of the program
# and of the platform name their folders in the list's order. Prints each
# fault; exits 1 on any.
set -euo pipefail
layers=$(cd "$(dirname "$0")" && pwd)/layers
root=${1:-$(dirname "$0")/..}
cd "$root"
status=0

edges=$(mktemp)
trap 'rm -f "$edges" "$edges.err"' EXIT

# Every C and C++ file of the tree but the builds' and the include check's
# sample trees (which are trees of their own).
find . \( -path './build*' -o -path ./.git -o -path ./tests/data -o -name node_modules \) -prune -o \
  -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' -o -name '*.hh' \
  -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inc' \) -print | sed 's|^\./||' | sort |
awk -v layers="$layers" -v edges="$edges" '
  function folder(p,  a, n) {
    n = split(p, a, "/")
    if (n == 1) return "."
    if ((a[1] == "platform" || a[1] == "tests") && n > 2) return a[1] "/" a[2]
    return a[1]
  }
  # A path without "." and "..": one that climbs out of the tree keeps its
  # leading "..".
  function normal(p,  a, n, i, out, k, s) {
    n = split(p, a, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (a[i] == "" || a[i] == ".") continue
      if (a[i] == ".." && k > 0 && part[k] != "..") { k--; continue }
      part[++k] = a[i]
    }
    s = ""
    for (i = 1; i <= k; i++) s = s (i > 1 ? "/" : "") part[i]
    return s
  }
  function exists(p,  line, r) {
    r = (getline line < p)
    if (r >= 0) close(p)
    return r >= 0
  }
  function known(f) {
    if (f in rank) return 1
    if (f ~ /^tests\// && wildrank != "") {
      rank[f] = wildrank; sees[f] = wildsees
      return 1
    }
    return 0
  }
  function fault(msg) { print msg; bad = 1 }
  BEGIN {
    r = 0
    while ((getline line < layers) > 0) {
      sub(/#.*/, "", line)
      if (line !~ /[^ \t]/) continue
      s = ""
      if (line ~ /^os\.h:/) { s = "os.h"; sub(/^os\.h:/, "", line) }
      else if (line ~ /^public:/) { s = "public"; sub(/^public:/, "", line) }
      r++
      n = split(line, w, " ")
      for (i = 1; i <= n; i++) {
        if (w[i] == "tests/*") { wildrank = r; wildsees = s; continue }
        rank[w[i]] = r; sees[w[i]] = s
        top[folder(w[i] "/x")] = 1
      }
    }
    close(layers)
  }
  {
    file = $0
    from = folder(file)
    if (!known(from)) {
      if (!(from in told)) fault(file ": its folder " from " is not in tools/layers")
      told[from] = 1
      next
    }
    dir = file; sub(/\/?[^\/]*$/, "", dir)
    ln = 0
    while ((getline line < file) > 0) {
      ln++
      if (line !~ /^[ \t]*#[ \t]*include(_next)?[ \t<"]/) continue
      sub(/^[ \t]*#[ \t]*include(_next)?[ \t]*/, "", line)
      where = file ":" ln
      c = substr(line, 1, 1)
      if (c != "\"" && c != "<") {
        # FreeType names its headers by macros; any other is a header the
        # check cannot follow.
        if (line !~ /^FT_[A-Z0-9_]*_H([ \t]|$)/) fault(where ": includes " line ", which the check cannot follow")
        continue
      }
      e = index(substr(line, 2), c == "<" ? ">" : "\"")
      if (e == 0) { fault(where ": an unfinished include: " line); continue }
      h = substr(line, 2, e - 1)
      if (c == "\"" && (h ~ /^\.\.?\// || exists((dir == "" ? "" : dir "/") h)))
        path = normal((dir == "" ? "" : dir "/") h)
      else
        path = normal(h)
      if (path ~ /^\.\.(\/|$)/) { fault(where ": includes " h ", outside the tree"); continue }
      to = folder(path)
      if (!(to in top) && !exists(path)) continue  # a system or library header
      if (!known(to)) { fault(where ": includes " h ", of " to ", which is not in tools/layers"); continue }
      if (to == from) continue
      if (sees[from] == "os.h" && to ~ /^platform/ && path != "platform/os.h") {
        fault(where ": includes " h ": " from " sees only platform/os.h of the platform"); continue
      }
      if (sees[from] == "public" && to ~ /^platform\//) {
        fault(where ": includes " h ": " from " sees only the platform'"'"'s public headers"); continue
      }
      if (rank[to] > rank[from]) {
        fault(where ": includes " h ": " to " is listed after " from " in tools/layers"); continue
      }
      if (rank[to] == rank[from]) print from, to > edges
    }
    close(file)
  }
  END { exit bad }
' || status=1

# tsort fails on a circle and names the folders on it.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.err"; then
  echo "folders of one rank include one another in a circle: $(sed -n 's/^tsort: //p' "$edges.err" | grep -v 'input contains a loop' | paste -sd ' ')"
  status=1
fi

# HACKING's tables of the program and of the platform, in the list's order
# (each where the tree has it or its folders).
if [ -f HACKING.md ]; then
  table() {  # heading, prefix for the folders
    awk -v heading="## $1" -v prefix="$2" '
      /^## / { on = ($0 == heading) }
      on && /^\| `[^`]*` \|/ {
        name = $0; sub(/^\| `/, "", name); sub(/`.*/, "", name)
        if (name == "platform/*.h") print "platform"
        else { sub(/\/$/, "", name); print prefix name }
      }' HACKING.md | paste -sd ' '
  }
  compare() {  # heading, prefix, what tools/layers lists
    local named
    named=$(table "$1" "$2")
    [ -n "$named" ] || [ -d "${3%% *}" ] || return 0
    [ "$named" = "$3" ] && return 0
    echo "HACKING.md: the table under \"$1\" names ${named:-no folder}; tools/layers: $3"
    status=1
  }
  compare "The program" "" "$(sed -n 's/^os\.h: *//p' "$layers" | paste -sd ' ')"
  compare "The platform" "platform/" "$(sed 's/#.*//' "$layers" | tr ' ' '\n' | grep -E '^platform(/|$)' | paste -sd ' ')"
fi
exit $status
