#!/usr/bin/env bash
# `make install PREFIX=...` (cmake --install into a prefix) puts the four
# programs, their manual pages and their bash completions in place; every
# page renders without a warning and names every flag of its program's
# --help, and every completion offers those flags and the choices of a
# value.
# Usage: install_check.sh BUILD_DIR
set -u
build=${1:?usage: install_check.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
status=0
fail() {
  echo "$*"
  status=1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

# The words a completion function offers for the command line "$@", the
# last word being completed.
offered() {
  local script=$1 function=$2
  shift 2
  bash -c 'source "$1"; shift; fn=$1; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
           "$fn"; printf "%s\n" "${COMPREPLY[@]}"' _ "$script" "$function" "$@"
}

for program in buoyspec buoyspec-import buoyspec-plot buoyspec-gen; do
  [ -x "$prefix/bin/$program" ] || fail "$program: not installed in bin"
  page=$prefix/share/man/man1/$program.1
  completion=$prefix/share/bash-completion/completions/$program
  [ -f "$page" ] || { fail "$program: no manual page share/man/man1/$program.1"; continue; }
  [ -f "$completion" ] || { fail "$program: no completion in share/bash-completion/completions"; continue; }
  # Every flag --help shows, long and short.
  flags=$("$prefix/bin/$program" --help | grep -oE '(^|[ ,(])--?[A-Za-z][a-z0-9-]*' | grep -oE -- '--?[A-Za-z][a-z0-9-]*' | sort -u)

  # The page renders, with man where it is installed, else with groff.
  if command -v man >/dev/null; then
    text=$(MANWIDTH=120 man -l "$page" 2>"$prefix/warnings")
  else
    text=$(groff -man -Tutf8 -ww "$page" 2>"$prefix/warnings" | sed 's/.\x08//g')
  fi
  [ -s "$prefix/warnings" ] && fail "$program: the page renders with: $(cat "$prefix/warnings")"
  if command -v groff >/dev/null; then
    groff -man -Tutf8 -ww -z "$page" 2>"$prefix/warnings"
    [ -s "$prefix/warnings" ] && fail "$program: groff warns: $(cat "$prefix/warnings")"
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$program: the page has no $section"
  done
  for flag in $flags; do
    grep -qe "$flag" <<<"$text" || fail "$program: the page does not name $flag"
  done

  function=_${program//-/_}
  words=$(offered "$completion" "$function" "$program" -)
  for flag in $flags; do
    grep -qxe "$flag" <<<"$words" || fail "$program: completion does not offer $flag"
  done
  [ "$(offered "$completion" "$function" "$program" --help --he)" = "--help" ] ||
    fail "$program: completion of --he is not --help alone"
done

# Values: the tool's options by their choices, files after -o.
choices=$(offered "$prefix/share/bash-completion/completions/buoyspec" _buoyspec buoyspec --option "")
[ "$(echo $choices)" = "0 1 2" ] || fail "buoyspec: --option completes to '$(echo $choices)', not '0 1 2'"
touch "$prefix/run1.eng"
files=$(cd "$prefix" && offered "$prefix/share/bash-completion/completions/buoyspec" _buoyspec buoyspec -o run1)
[ "$files" = "run1.eng" ] || fail "buoyspec: -o run1 completes to '$files'"
numbers=$(offered "$prefix/share/bash-completion/completions/buoyspec-plot" _buoyspec_plot buoyspec-plot --width "")
[ -z "$numbers" ] || fail "buoyspec-plot: --width completes to '$numbers'"

[ $status -eq 0 ] && echo "the programs, their pages and completions installed; the pages render, the completions offer every flag"
exit $status
