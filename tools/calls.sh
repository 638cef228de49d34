#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the calls between the folders of a tree (the repository's root, or
# one of the small trees of tests/data/calls/) in its compiled objects, as
# tools/includes.sh checks the includes: a file calls a function or uses a
# variable of a folder listed after its own in tools/layers only where its own
# folder declares it in a header of its own (a seam that the folder above
# fills, as platform/pm/services.h declares RegisterFrameClasses). So files of
# different folders call one another in a circle only through such a seam.
# And code that sees of the platform only platform/os.h (or only its public
# headers) calls only what those declare, whatever it declares itself.
# Inline and template functions, defined in every object that uses them, are
# left out.
# Prints each fault; exits 1 on any.
#   tools/calls.sh ROOT OBJECT...   (objects as CMake names them: .../<target>.dir/<source>.o)
set -euo pipefail
tools=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$tools")
root=$(cd "$1" && pwd)
shift
objects=()
for obj in "$@"; do objects+=("$(realpath "$obj")"); done
prefix=$(realpath --relative-to="$top" "$root")
[ "$prefix" = . ] && prefix="" || prefix="$prefix/"
cd "$root"

# One line per symbol: D (defined) or U (used), the source file, the symbol.
for obj in "${objects[@]}"; do
  src=${obj#*.dir/}
  src=${src%.o}
  src=${src#"$prefix"}
  nm -C "$obj" | awk -v src="$src" '
    $1 == "U" { $1 = ""; print "U\t" src "\t" substr($0, 2); next }
    $2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; print "D\t" src "\t" substr($0, 3) }'
done |
awk -F'\t' -v layers="$tools/layers" '
  function folder(p,  a, n) {
    n = split(p, a, "/")
    if (n == 1) return "."
    if ((a[1] == "platform" || a[1] == "tests") && n > 2) return a[1] "/" a[2]
    return a[1]
  }
  # The name a header declares: no namespace, arguments or template arguments.
  function base(s) {
    sub(/\(.*$/, "", s)
    while (s ~ /<[^<>]*>/) gsub(/<[^<>]*>/, "", s)
    sub(/^.*::/, "", s)
    return s
  }
  function declared(name, f,  cmd, line, found) {
    if ((f SUBSEP name) in seam) return seam[f, name]
    cmd = "grep -lw -- \"" name "\" " f "/*.h 2>/dev/null"
    found = ((cmd | getline line) > 0)
    close(cmd)
    seam[f, name] = found
    return found
  }
  # Whether the platform'"'"'s public headers declare a name: those that
  # platform/os.h includes for code that sees only it, all of them for code
  # that sees the public headers.
  function public(name, what,  cmd, line, found) {
    if ((what SUBSEP name) in pub) return pub[what, name]
    cmd = "grep -lw -- \"" name "\" platform/*.h 2>/dev/null"
    if (what == "os.h") cmd = cmd " | grep -vx platform/testapi.h"
    found = ((cmd | getline line) > 0)
    close(cmd)
    pub[what, name] = found
    return found
  }
  function fault(msg) { print msg; bad = 1 }
  BEGIN {
    r = 0
    while ((getline line < layers) > 0) {
      sub(/#.*/, "", line)
      s = ""
      if (line ~ /^os\.h:/) s = "os.h"
      else if (line ~ /^public:/) s = "public"
      sub(/^[a-z.]*:/, "", line)
      if (line !~ /[^ \t]/) continue
      r++
      k = split(line, w, " ")
      for (i = 1; i <= k; i++) {
        rank[w[i]] = r
        if (s != "") sees[w[i]] = s
      }
    }
  }
  $1 == "D" { owner[$3] = $2; next }
  { used[++cu] = $2; what[cu] = $3 }
  END {
    for (i = 1; i <= cu; i++) {
      if (!(what[i] in owner)) continue
      a = used[i]; b = owner[what[i]]
      fa = folder(a); fb = folder(b)
      if (fa == fb) continue
      if ((fa in rank) && (fb in rank) && rank[fb] > rank[fa] && !declared(base(what[i]), fa))
        fault(a ": calls " base(what[i]) " of " b ": " fb " is listed after " fa " in tools/layers, and " fa " declares no such seam")
      if ((fa in sees) && fb ~ /^platform(\/|$)/ && !public(base(what[i]), sees[fa]))
        fault(a ": calls " base(what[i]) " of " b ": " fa " sees only " (sees[fa] == "os.h" ? "platform/os.h" : "the public headers") " of the platform, which " (sees[fa] == "os.h" ? "does" : "do") " not declare it")
    }
    exit bad
  }
' | sort
