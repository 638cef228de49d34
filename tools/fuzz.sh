#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (every fuzz/<name>_fuzz.cpp) with clang in
# build-fuzz/ (or the folder given second) and runs each for the given seconds
# (default 20) on a copy of its checked-in corpus, fuzz/corpus/<name>/. Exits non-zero when a target finds a fault; the input that
# shows it is left in <build>/findings-<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${2:-build-fuzz}

tools/deps.sh clang-14 libclang-rt-14-dev

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DSAMPLE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets

status=0
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  corpus=$build/corpus-$name
  findings=$build/findings-$name
  log=$build/fuzz-$name.log
  rm -rf "$corpus" "$findings"
  cp -r "fuzz/corpus/$name" "$corpus"
  mkdir -p "$findings"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  if "$build/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings/" "${dict[@]}" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    echo "${name}_fuzz: ${runs} executions in ${took} s, no finding"
  else
    status=1
    echo "${name}_fuzz: FINDING (log $log, input in $findings/):"
    grep -E '_fuzz:|ERROR|SUMMARY' "$log" | head -20
  fi
done
exit $status
