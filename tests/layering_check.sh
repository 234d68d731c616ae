#!/usr/bin/env bash
# Checks that every include in src/ runs from a layer to itself or to a layer
# below it. The layers, lowest first, and what each may include:
#   fields    fields
#   formats   fields formats
#   wind      wind
#   archive   fields formats wind archive
#   spectrum  fields formats spectrum
#   output    fields formats spectrum output
#   driver    everything
# Usage: layering_check.sh SRC_DIR
set -u
src=${1:?usage: layering_check.sh SRC_DIR}
declare -A allowed=(
  [fields]="fields"
  [formats]="fields formats"
  [wind]="wind"
  [archive]="fields formats wind archive"
  [spectrum]="fields formats spectrum"
  [output]="fields formats spectrum output"
  [driver]="fields formats wind archive spectrum output driver"
)
status=0
for dir in "$src"/*/; do
  layer=$(basename "$dir")
  if [ -z "${allowed[$layer]+x}" ]; then
    echo "src/$layer: a folder that is no layer; add it to tests/layering_check.sh"
    status=1
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    target=$(printf '%s\n' "$rest" | sed -n 's/.*#include "\([a-z_]*\)\/.*/\1/p')
    [ -z "$target" ] && continue
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "${file#"$src"/}: $layer includes $target, a layer it may not use"; status=1 ;;
    esac
  done < <(grep -H '#include "' "$dir"*.hpp "$dir"*.cpp 2>/dev/null)
done
[ $status -eq 0 ] && echo "every include in src/ runs downwards"
exit $status
