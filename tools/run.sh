#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what running needs, builds the two programs (no tests, no
# benchmarks) and starts one: tools/run.sh [sample | sample-no].
# It stays in the caller's folder, so that relative PM_SCRIPT, PM_PORTS and
# PM_RECORD paths mean what they say there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
edition=${1:-sample}
if [ $# -gt 1 ] || { [ "$edition" != sample ] && [ "$edition" != sample-no ]; }; then
  echo "usage: tools/run.sh [sample | sample-no]" >&2
  exit 2
fi

# A headless run with nothing to drive it would show nothing and never end.
if [ "${PM_DISPLAY:-}" = headless ] && [ -z "${PM_SCRIPT:-}" ]; then
  cat >&2 <<'MSG'
tools/run.sh: PM_DISPLAY=headless shows no window, so it needs a script to drive it:
  PM_DISPLAY=headless PM_SCRIPT=file tools/run.sh     (scripts: docs/usage.md)
To see the program on a machine without a desktop, serve it to VNC viewers:
  PM_DISPLAY=vnc tools/run.sh                          (docs/vnc.md)
MSG
  exit 2
fi

# Tells where the window goes when DISPLAY is a local Xvfb, whose screen
# nobody sees (xvfb-run, say).
say_if_unseen() {
  [ -z "${PM_DISPLAY:-}" ] || [ "$PM_DISPLAY" = sdl ] || return 0
  local n=${DISPLAY:-}
  [[ $n =~ ^:([0-9]+)(\.[0-9]+)?$ ]] || return 0
  n=${BASH_REMATCH[1]}
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = Xvfb ] || continue
    if tr '\0' '\n' <"$p/cmdline" 2>/dev/null | grep -qx ":$n"; then
      cat >&2 <<MSG
tools/run.sh: DISPLAY=$DISPLAY is Xvfb, a virtual screen that nobody sees: the window
opens there, unseen. To see the program without a desktop, serve it to VNC viewers
(PM_DISPLAY=vnc tools/run.sh, docs/vnc.md); to drive it by a script, run it headless
(PM_DISPLAY=headless PM_SCRIPT=file tools/run.sh, docs/usage.md).
MSG
      return 0
    fi
  done
}

"$root/tools/deps.sh" --run
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target sample sample-no
say_if_unseen
exec "$root/build/$edition"
