#!/usr/bin/env bash
# make bench: the whole-run table, then the microbenchmarks.
#   scripts/bench.sh BUILD
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target bench_runs buoyspec buoyspec-gen >/dev/null
work="$build/bench-work"
"$build/bench_runs" "$build" "$work"
rm -rf "$work"
if cmake --build "$build" --target bench_micro >/dev/null 2>&1; then
  echo
  "$build/bench_micro" --benchmark_min_time=0.2
fi
