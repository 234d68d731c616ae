#!/usr/bin/env bash
# make bench: the whole-run table, then the microbenchmarks.
#   scripts/bench.sh BUILD
# The archives and outputs go to BENCH_WORK, by default a folder in memory
# (/dev/shm) when there is one, so that the figures measure the tool rather
# than this machine's disk; BENCH_WORK=build/bench-work measures with the disk.
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target bench_runs bench_exports buoyspec buoyspec-gen >/dev/null
if [ -z "${BENCH_WORK:-}" ]; then
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    BENCH_WORK=$(mktemp -d /dev/shm/buoyspec-bench.XXXXXX)
  else
    BENCH_WORK="$build/bench-work"
  fi
fi
echo "work folder: $BENCH_WORK"
"$build/bench_runs" "$build" "$BENCH_WORK"
"$build/bench_exports" "$BENCH_WORK/y47_95.01" "$BENCH_WORK"
rm -rf "$BENCH_WORK"
if cmake --build "$build" --target bench_micro >/dev/null 2>&1; then
  echo
  "$build/bench_micro" --benchmark_min_time=0.2
fi
