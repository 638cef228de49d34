#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a plain build,
# an address/undefined-behaviour sanitizer build and a thread-sanitizer build;
# a Release build with Debian's hardening flags, which also builds the Debian
# package, checks it and runs it unpacked, and a clang build, so that every
# supported compiler and build type stays warning-free; a build without
# libsigrok, whose bus refuses sigrok lines; then a short run of each fuzz
# target. Warnings are errors in all of these builds.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)
run() {  # build-dir, extra cmake flags...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300) | tee "$dir/ctest.log"
  passed=$((passed + $(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$dir/ctest.log")))
}
passed=0
run build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_SANITIZE=address,undefined
run build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_SANITIZE=thread
run build-release -DCMAKE_BUILD_TYPE=Release -DSAMPLE_PACKAGE_TESTS=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
run build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
run build-nosigrok -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_LIBSIGROK=OFF
tools/fuzz.sh 20
echo "tests: $passed passed, 0 failed"
