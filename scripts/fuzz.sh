#!/usr/bin/env bash
# A fuzzing campaign on the whole tool with libFuzzer (see fuzz/README.md).
#
#   scripts/fuzz.sh [fuzz]     build, fuzz for FUZZ_SECONDS, merge the corpus
#   scripts/fuzz.sh plot       the same for the plotter's readers and pictures
#                              (fuzz/plot_readers.cpp, corpus fuzz/plot_corpus)
#   scripts/fuzz.sh import     the same for the readers of buoyspec-import
#                              (fuzz/import_one_input.cpp, corpus fuzz/import-corpus)
#   scripts/fuzz.sh coverage   line coverage of src/ from replaying a corpus
#
# Environment:
#   FUZZ_SECONDS   wall-clock length of the campaign (default 600)
#   FUZZ_JOBS      parallel fuzzing processes (default: cores - 1)
#   FUZZ_BUILD     build directory of the fuzz target (default build-fuzz)
#   FUZZ_WORK      campaign directory: corpus, crashes, logs (default FUZZ_BUILD/work)
#   FUZZ_TARGET    tool, plot or import: the same as the mode of that name
#   FUZZ_UPDATE_CORPUS=1   replace the target's saved corpus by the smallest
#                  corpus found that reaches every edge the campaign reached
#   FUZZ_CORPUS    corpus to measure in coverage mode (default fuzz/corpus)
#
# Needs clang++ 14 with libFuzzer (Debian: clang-14, libclang-rt-14-dev).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mode=${1:-${FUZZ_TARGET:-fuzz}}
[ "$mode" = tool ] && mode=fuzz
seconds=${FUZZ_SECONDS:-600}
jobs=${FUZZ_JOBS:-$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))}
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
# The target, its saved corpus and regressions, by mode.
if [ "$mode" = plot ]; then
  target=buoyspec_plot_fuzz corpus_dir=fuzz/plot_corpus regressions_dir=fuzz/plot_regressions
  work=$(realpath -m "${FUZZ_WORK:-$build/work-plot}")
elif [ "$mode" = import ]; then
  target=buoyspec_import_fuzz corpus_dir=fuzz/import-corpus regressions_dir=fuzz/import-regressions
  work=$(realpath -m "${FUZZ_WORK:-$build/work-import}")
else
  target=buoyspec_fuzz corpus_dir=fuzz/corpus regressions_dir=fuzz/regressions
  work=$(realpath -m "${FUZZ_WORK:-$build/work}")
fi

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ not found; install clang-14 and libclang-rt-14-dev" >&2
  exit 1
fi
cc=${cxx/clang++/clang}
llvm_suffix=""
case "$cxx" in *-14) llvm_suffix=-14 ;; esac

configure() {  # DIR EXTRA-CMAKE-ARGS...
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    CC=$cc CXX=$cxx cmake -S "$top" -B "$dir" -G Ninja -DBUOYSPEC_TESTS=OFF "$@" >/dev/null
  fi
}

# Seeds: the sample archive cut to its first two hours under every answer
# file of examples/, plus the saved corpus (small fixtures of every line type
# and answers of every option, and what earlier campaigns kept) and the
# saved regression inputs.
make_seeds() {
  local seeds=$1 answers
  rm -rf "$seeds"
  mkdir -p "$seeds"
  cp "$corpus_dir"/* "$seeds/"
  cp "$regressions_dir"/* "$seeds/" 2>/dev/null || true
  # The plotter's and the importer's corpora hold their seeds already: small
  # files of every kind they read, and damaged ones.
  [ "$mode" = plot ] || [ "$mode" = import ] && return
  for answers in examples/*.answers; do
    { sed '1s/.*/arch/' "$answers"
      echo '%%'
      awk 'substr($0, 10, 1) == "A" && ++n > 2 { exit } { print }' examples/46042_95.11
    } > "$seeds/sample-$(basename "$answers" .answers)"
  done
}

if [ "$mode" = coverage ]; then
  corpus=$(realpath "${FUZZ_CORPUS:-fuzz/corpus}")
  cov="$build-coverage"
  configure "$cov" -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping"
  cmake --build "$cov" --target buoyspec_fuzz_replay >/dev/null
  rm -f "$cov"/replay-*.profraw
  LLVM_PROFILE_FILE="$cov/replay-%p.profraw" "$cov/fuzz/buoyspec_fuzz_replay" "$corpus" 2>/dev/null
  "llvm-profdata$llvm_suffix" merge -sparse "$cov"/replay-*.profraw -o "$cov/replay.profdata"
  "llvm-cov$llvm_suffix" report "$cov/fuzz/buoyspec_fuzz_replay" -instr-profile="$cov/replay.profdata" \
    "$top/src"
  echo "line-by-line: llvm-cov$llvm_suffix show $cov/fuzz/buoyspec_fuzz_replay" \
    "-instr-profile=$cov/replay.profdata $top/src"
  exit 0
fi

configure "$build" -DBUOYSPEC_SANITIZE=ON -DBUOYSPEC_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
cmake --build "$build" --target "$target"
mkdir -p "$work/corpus" "$work/artifacts"
make_seeds "$work/seeds"

# All paths absolute: the target works in its own scratch directory. Inputs
# of up to 16 KB hold a few hours of archive, the importer's and plotter's of
# up to 64 KB a small NetCDF-4 file; a run that takes 10 s is a hang.
max_len=16384
[ "$mode" = plot ] || [ "$mode" = import ] && max_len=65536
echo "fuzzing for $seconds s with $jobs processes; log in $work/fuzz.log"
set +e
"$build/$target" -fork="$jobs" -ignore_crashes=1 -max_total_time="$seconds" \
  -max_len=$max_len -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" 2>&1 | tee "$work/fuzz.log" |
  grep -E '^#[0-9]+: |INFO: fuzzed for|==ERROR|deadly signal|Test unit written|timeout'
set -e

# The whole corpus, minimised (every feature kept), stays in the campaign
# directory for the next campaign; the corpus kept in the repository is the
# smallest set found that still reaches every edge (greedy set cover).
for kind in merged repo; do rm -rf "${work:?}/$kind"; mkdir -p "$work/$kind"; done
"$build/$target" -merge=1 -max_len=$max_len -timeout=10 "$work/merged" "$work/seeds" \
  "$work/corpus" >"$work/merge.log" 2>&1 || true
"$build/$target" -set_cover_merge=1 -use_counters=0 -max_len=$max_len -timeout=10 \
  "$work/repo" "$work/merged" >"$work/set_cover.log" 2>&1 || true
rm -rf "$work/corpus" && mv "$work/merged" "$work/corpus"
echo "minimised corpus: $(ls "$work/corpus" | wc -l) files; for the repository:" \
  "$(ls "$work/repo" | wc -l) files, $(du -sh "$work/repo" | cut -f1)"
crashes=$(find "$work/artifacts" -type f | wc -l)
echo "crash, timeout and leak inputs: $crashes (in $work/artifacts)"
if [ "${FUZZ_UPDATE_CORPUS:-0}" = 1 ]; then
  rm -f "$corpus_dir"/*
  cp "$work/repo"/* "$corpus_dir"/
  echo "$corpus_dir replaced by the edge-covering corpus"
fi
[ "$crashes" -eq 0 ]
