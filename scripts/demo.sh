#!/usr/bin/env bash
# Runs the tool on the bundled sample archive in BUILD/demo, showing the
# console transcript of the chosen output option, writes the full-plane 2-D
# spectral file (option 1) beside it, then lists the files written.
#   scripts/demo.sh BUILD [OPTION]     OPTION: 0, 1 or 2 (default 2)
set -euo pipefail
build=${1:-build}
option=${2:-2}
top=$(cd "$(dirname "$0")/.." && pwd)
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$top/examples/46042_95.11" "$demo/"
cd "$demo"
echo "== buoyspec < examples/option$option.answers (in $demo)"
../buoyspec < "$top/examples/option$option.answers"
if [ "$option" != 1 ]; then
  echo
  echo "== buoyspec < examples/option1.answers (transcript not shown)"
  ../buoyspec < "$top/examples/option1.answers" >/dev/null
fi
echo
echo "== files written in $demo"
for f in *; do
  [ "$f" = 46042_95.11 ] && continue
  printf '%-16s %8d lines %10d bytes\n' "$f" "$(wc -l < "$f")" "$(wc -c < "$f")"
done
