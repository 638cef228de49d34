#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a plain build,
# an address/undefined-behaviour sanitizer build and a thread-sanitizer build,
# then a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)
run() {  # build-dir, extra cmake flags...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300) | tee "$dir/ctest.log"
  passed=$((passed + $(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$dir/ctest.log")))
}
passed=0
run build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_SANITIZE=address,undefined
run build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMPLE_SANITIZE=thread
tools/fuzz.sh 20
echo "tests: $passed passed, 0 failed"
