#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package in a throwaway copy of this system (an overlay
# over / in a mount namespace of its own, so that nothing reaches the real
# one) and checks what its maintainer scripts do with the answer to the
# debconf question: the group, the mode, the capability, and that an upgrade
# keeps them; then that no undoes them and removal and purge forget them.
#   tools/debtest.sh build-release/package/sample_1.0-1_amd64.deb
# Exit status 77: this machine cannot make the copy (not root, no overlay).
set -euo pipefail
deb=$(realpath "$1")

if [ "${DEBTEST_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "debtest: needs root for its mount namespace: skipped"; exit 77; }
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  status=0
  DEBTEST_INSIDE=1 unshare --mount --propagation private "$0" "$deb" "$scratch" || status=$?
  exit $status
fi

scratch=$2
if ! mount -t tmpfs tmpfs "$scratch" 2>/dev/null; then
  echo "debtest: cannot mount in a namespace of its own: skipped"
  exit 77
fi
mkdir -p "$scratch/upper" "$scratch/work" "$scratch/root"
if ! mount -t overlay overlay -o lowerdir=/,upperdir="$scratch/upper",workdir="$scratch/work" "$scratch/root"; then
  echo "debtest: cannot lay an overlay over /: skipped"
  exit 77
fi
root=$scratch/root
for dir in proc dev sys; do mount --bind "/$dir" "$root/$dir"; done
cp "$deb" "$root/tmp/sample.deb"

# Runs a command in the copy, quietly unless it fails.
in_copy() {
  local out
  if ! out=$(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@" 2>&1); then
    echo "$out"
    echo "debtest: failed: $*"
    exit 1
  fi
}
failures=0
expect() {  # what, command... : the command's output must be what
  local want=$1 got
  shift
  got=$(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@" 2>&1 || true)
  if [ "$got" != "$want" ]; then
    echo "debtest: $*: '$got', not '$want'"
    failures=$((failures + 1))
  fi
}
answer() { in_copy sh -c "echo 'sample sample/real-ports boolean $1' | debconf-set-selections"; }
limited() {  # the state after a yes
  for p in /usr/bin/sample /usr/bin/sample-no; do
    expect "root sample-ports 750" stat -c '%U %G %a' "$p"
    expect "$p cap_sys_rawio=ep" getcap "$p"
    expect "root sample-ports 750 $p" dpkg-statoverride --list "$p"
  done
  expect "no" sh -c 'runuser -u nobody -- test -x /usr/bin/sample && echo yes || echo no'
}
as_shipped() {  # the state after a no
  for p in /usr/bin/sample /usr/bin/sample-no; do
    expect "root root 755" stat -c '%U %G %a' "$p"
    expect "" getcap "$p"
    expect "" dpkg-statoverride --list "$p"
  done
}

# The default is no: a plain install changes nothing.
in_copy dpkg -i /tmp/sample.deb
as_shipped
expect "" sh -c 'getent group sample-ports || true'

echo "== yes, then an upgrade over it"
answer true
in_copy dpkg-reconfigure sample
expect "sample-ports" sh -c 'getent group sample-ports | cut -d: -f1'
limited
in_copy dpkg -i /tmp/sample.deb
limited

echo "== no"
answer false
in_copy dpkg-reconfigure sample
as_shipped

echo "== yes, then removal and purge"
answer true
in_copy dpkg-reconfigure sample
limited
in_copy dpkg -r sample
expect "" dpkg-statoverride --list /usr/bin/sample
in_copy dpkg -P sample
expect "" sh -c 'debconf-show sample'

[ $failures -eq 0 ] || { echo "debtest: $failures check(s) failed"; exit 1; }
echo "debtest: the maintainer scripts did as answered"
