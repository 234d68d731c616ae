#!/usr/bin/env bash
# Checks that every include runs from a layer to itself or to a layer below
# it, and that the companions use only the layers their table allows. The
# layers of src/, lowest first, and what each may include:
#   fields    fields
#   formats   fields formats
#   cli       fields formats cli
#   ingest    fields formats ingest
#   fetch     fields fetch
#   wind      wind
#   archive   fields formats wind archive
#   spectrum  fields formats spectrum
#   output    fields formats spectrum output
#   driver    everything
# The companions in tools/ include their own folder's headers by name and
# these layers of src/:
#   gen          fields formats cli
#   import       fields formats cli ingest fetch
#   plot         fields formats cli spectrum: its pictures show the
#                parameters by the definitions the exports are written
#                with (spectrum/buoy_parameters.hpp) and read the exports'
#                quality flags (spectrum/quality_flags.hpp)
# and the maker of the manuals reads every program's option table:
#   manuals      fields formats cli driver, and gen, import, plot by folder
# Nothing in src/ reaches into tools/: every include of src/ names a layer.
# Usage: layering_check.sh SRC_DIR [TOOLS_DIR]
set -u
src=${1:?usage: layering_check.sh SRC_DIR [TOOLS_DIR]}
tools=${2:-$(dirname "$src")/tools}
declare -A allowed=(
  [fields]="fields"
  [formats]="fields formats"
  [cli]="fields formats cli"
  [ingest]="fields formats ingest"
  [fetch]="fields fetch"
  [wind]="wind"
  [archive]="fields formats wind archive"
  [spectrum]="fields formats spectrum"
  [output]="fields formats spectrum output"
  [driver]="fields formats cli ingest fetch wind archive spectrum output driver"
)
declare -A companions=(
  [gen]="fields formats cli"
  [import]="fields formats cli ingest fetch"
  [plot]="fields formats cli spectrum"
  [manuals]="fields formats cli driver gen import plot"
)
status=0

# check_dir DIR NAME "ALLOWED LAYERS" LOCAL_OK
check_dir() {
  local dir=$1 name=$2 layers=$3 local_ok=$4
  while IFS= read -r hit; do
    local file=${hit%%:*}
    local rest=${hit#*:}
    local included
    included=$(printf '%s\n' "$rest" | sed -n 's/.*#include "\([^"]*\)".*/\1/p')
    [ -z "$included" ] && continue
    case $included in
      */*)
        local target=${included%%/*}
        case " $layers " in
          *" $target "*) ;;
          *) echo "$name/${file##*/}: includes $included: $name may not use $target"; status=1 ;;
        esac
        ;;
      *)
        if [ "$local_ok" != yes ] || [ ! -e "$dir/$included" ]; then
          echo "$name/${file##*/}: includes \"$included\", which is no header of $name"
          status=1
        fi
        ;;
    esac
  done < <(grep -H '#include "' "$dir"/*.hpp "$dir"/*.cpp 2>/dev/null)
}

for dir in "$src"/*/; do
  layer=$(basename "$dir")
  if [ -z "${allowed[$layer]+x}" ]; then
    echo "src/$layer: a folder that is no layer; add it to tests/layering_check.sh"
    status=1
    continue
  fi
  check_dir "${dir%/}" "src/$layer" "${allowed[$layer]}" no
done
for dir in "$tools"/*/; do
  tool=$(basename "$dir")
  if [ -z "${companions[$tool]+x}" ]; then
    echo "tools/$tool: a companion without a row here; add it to tests/layering_check.sh"
    status=1
    continue
  fi
  check_dir "${dir%/}" "tools/$tool" "${companions[$tool]}" yes
done
[ $status -eq 0 ] && echo "every include in src/ runs downwards; the companions use only the layers of their rows"
exit $status
