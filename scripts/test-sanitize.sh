#!/usr/bin/env bash
# The whole test suite again, built with the address and undefined-behaviour
# sanitizers (-fsanitize=address,undefined,float-cast-overflow
# -fno-sanitize-recover=all; see BUOYSPEC_SANITIZE in CMakeLists.txt), in a
# build directory of its own. Any sanitizer report aborts the program that
# made it, so it can never pass for an ordinary exit status of the tool.
#   scripts/test-sanitize.sh [BUILD]     BUILD defaults to build-asan
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-asan}
jobs=$(nproc)
start=$(date +%s)

if [ ! -f "$build/build.ninja" ]; then
  # shellcheck disable=SC2086  # CMAKE_FLAGS holds several words on purpose
  cmake -S "$top" -B "$build" -G Ninja -DBUOYSPEC_SANITIZE=ON ${CMAKE_FLAGS:-} >/dev/null
fi
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-abort_on_error=1:print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
echo "sanitizer test suite passed in $(( $(date +%s) - start )) s"
