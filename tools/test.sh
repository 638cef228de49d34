#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then builds the tree in every configuration that
# must stay warning-free and tests it. Every test runs in a plain build, an
# address/undefined-behaviour sanitizer build and a thread-sanitizer build.
# The other builds compile only what a short check each needs, to keep the
# run short: a Release build with Debian's hardening flags builds the Debian
# package, checks it and runs it unpacked; a clang build and a MinSizeRel build
# run the end-to-end tests; a build without libsigrok runs the bench-file and
# sigrok tests, whose sigrok lines it refuses. Then a short run of each fuzz
# target. Warnings are errors in all of these builds. First of all, the
# layout (.clang-format) and the licence lines are checked. Each build's tests
# must leave their TMPDIR as they found it: empty.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/format.sh --check
tools/spdx.sh --check
jobs=$(nproc)
build() {  # build-dir, ctest -R regex (empty: every test), targets (empty: all), extra cmake flags...
  local dir=$1 only=$2 targets=$3
  shift 3
  cmake -S . -B "$dir" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" ${targets:+--target $targets}
  # The tests' TMPDIR, a fresh folder open to all as /tmp is (some tests play
  # another user): what they leave in it fails the run.
  local tmp status=0
  tmp=$(mktemp -d)
  chmod 1777 "$tmp"
  (cd "$dir" && TMPDIR=$tmp ctest --output-on-failure -j"$jobs" --timeout 300 ${only:+-R "$only"}) |
    tee "$dir/ctest.log" || status=$?
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "the tests in $dir left this in their TMPDIR:"
    ls -lA "$tmp"
    status=1
  fi
  rm -rf "$tmp"
  [ "$status" -eq 0 ] || exit "$status"
  passed=$((passed + $(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$dir/ctest.log")))
}
passed=0
# The benchmarks are compiled in the plain build only; the builds that run a
# few tests compile only what those tests run.
build build "" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The sanitizer builds are the largest (about 0.9 and 0.4 GB) and nothing runs
# in them afterwards: each goes once its tests have passed, so that the run
# never holds both. One whose tests fail stays, to be looked into.
build build-asan "" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_SANITIZE=address,undefined -DSAMPLE_BENCHMARKS=OFF
rm -rf build-asan
build build-tsan "" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_SANITIZE=thread -DSAMPLE_BENCHMARKS=OFF
rm -rf build-tsan
# Every hardening feature Debian has (bindnow too), so that lintian sees them all.
hardened() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
programs="sample sample-no"
# The package is made of what this build compiled, not of everything.
build build-release '^(package|install|docs)\.' "$programs docs icons iconpng" \
    -DCMAKE_BUILD_TYPE=Release -DSAMPLE_PACKAGE_TESTS=ON -DSAMPLE_BENCHMARKS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_CXX_FLAGS="$(hardened CXXFLAGS) $(hardened CPPFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(hardened LDFLAGS)"
build build-clang '^EndToEnd\.' "$programs test_app" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSAMPLE_BENCHMARKS=OFF
build build-minsize '^EndToEnd\.' "$programs test_app" -DCMAKE_BUILD_TYPE=MinSizeRel -DSAMPLE_BENCHMARKS=OFF
build build-nosigrok '^(BenchFile|Sigrok[A-Za-z]*|Recording|SessionLine|EndToEnd)\.' \
    "$programs test_app test_capture test_io test_sigrok" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_LIBSIGROK=OFF \
    -DSAMPLE_BENCHMARKS=OFF
tools/fuzz.sh 20
echo "tests: $passed passed, 0 failed"
