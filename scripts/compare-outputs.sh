#!/usr/bin/env bash
# Runs two builds of buoyspec over the same generated archives and dialogue
# answers (every option, windows, intervals, minute 40, 'I'-only and 'K'-only
# sets, 47 bands, odd band layouts, orientations beyond one turn, depths
# either way, every frequency set) and compares every file, the console and
# the exit status (standard error without its warnings), then runs command
# lines of flags over the same archives (every option with each export and
# with --export netcdf,swan,csv and ww3,tpar,xbeach, each estimator, with and without --lat and
# --lon, the wave systems (--partitions) in the NetCDF and CSV exports, a batch of two stations in --output-dir, and an archive whose band
# layout changes, so that run-2.nc and run-2.sp2 appear) and compares every
# file, standard output,
# standard error with its warnings and the exit status; NetCDF files as
# ncdump text without their command_line attribute. A change that must not
# move a digit is checked with it:
#   git worktree add /tmp/before HEAD~1 && cmake -S /tmp/before -B /tmp/before/build -G Ninja \
#     && cmake --build /tmp/before/build
#   scripts/compare-outputs.sh /tmp/before/build/buoyspec build/buoyspec build/buoyspec-gen
# With JOBS=N in the environment every flag run gets -j N (the batch too):
#   JOBS=1 scripts/compare-outputs.sh ...; JOBS=15 scripts/compare-outputs.sh ...
# Usage: compare-outputs.sh OLD NEW GEN
set -u
jobs_flag=()
[ -n "${JOBS:-}" ] && jobs_flag=(-j "$JOBS")
old=$(realpath "$1") new=$(realpath "$2") gen=$(realpath "$3")
work=$(mktemp -d)
fail=0 count=0
archives=(
  "a38:--hours 200 --seed 3"
  "a47:--hours 200 --bands 47 --seed 5 --start 99123000"
  "m40:--hours 120 --minute 40 --seed 7"
  "ionly:--hours 60 --no-k --seed 9"
  "konly:--hours 60 --no-i --seed 11"
  "anem:--hours 80 --anemometer 138 --missing-rate 0.3 --seed 13"
  "st:--hours 50 --station 46035 --anemometer 50 --seed 2"
  "odd:--hours 40 --freqs 0.05,0.07,0.11,0.2,0.33 --seed 4"
  "leap:--hours 100 --start 96022700 --minute 35 --seed 8"
)
answers=(
  "0:99999999:0:0:run.out"
  "0:99999999:1:1:run.eng"
  "0:99999999:6:1:run2d"
  "0:99999999:0:2:run.eng:180:100:20:1:3"
  "0:99999999:3:2:run.eng:340:100:20:0:1"
  "0:99999999:1:2:run.eng:45.5:30:30:1:2"
  "0:99999999:1:2:run.eng:-300:50:80:1:7"
  "0:99999999:1:2:run.eng:700:5000:2:0:2"
  "95110300:95110600:1:1:run.eng"
  "95110300:95110600:2:2:run.eng:90:40:10:1:3"
  "0:99999999:1:3:run.eng"
  "0:99999999:5:0:x.out"
  "96022800:96030105:1:2:run.eng:270:20:10:1:1"
)
for a in "${archives[@]}"; do
  name=${a%%:*}; args=${a#*:}
  "$gen" $args -o "$work/$name.arch"
  for ans in "${answers[@]}"; do
    count=$((count+1))
    for which in old new; do
      d="$work/$which"; rm -rf "$d"; mkdir -p "$d"; cp "$work/$name.arch" "$d/arch"
      bin=$old; [ $which = new ] && bin=$new
      (cd "$d" && { echo arch; echo "$ans" | tr ':' '\n'; } | "$bin" > console 2> stderr.all; echo $? > status; grep -v "^buoyspec: \(.*: \)\?warning: " stderr.all > stderr; rm stderr.all)
    done
    if ! diff -r "$work/old" "$work/new" > /dev/null; then
      echo "DIFFER: $name with $ans"; diff -rq "$work/old" "$work/new" | head -3; fail=$((fail+1))
    fi
  done
done

# The flag runs. An archive whose band layout changes twice (38 bands, 47,
# then 38 again): the new layout's hours go to run-2.nc and run-2.sp2.
"$gen" --hours 30 --seed 21 -o "$work/part1"
"$gen" --hours 30 --bands 47 --seed 22 --start 95110300 -o "$work/part2"
"$gen" --hours 30 --seed 23 --start 95110500 -o "$work/part3"
cat "$work/part1" "$work/part2" "$work/part3" > "$work/layouts.arch"
options=(
  "0:-o run.out"
  "1:-o run.eng"
  "2:-o run.eng --shore 340 --buoy-depth 100 --grid-depth 20 --wind --frequencies 3"
)
boundary="--shore 340 --buoy-depth 100 --grid-depth 20 --wind --frequencies 3"
exports=("--netcdf out.nc" "--swan out.sp2" "--csv out.csv" "--export netcdf,swan,csv"
         "--ww3 out.ww3.nc" "--tpar out.tpar" "--xbeach xb" "--export ww3,tpar,xbeach")
estimators=(closed-form exact lygre-krogstad)
positions=("" "--lat 28.906 --lon=-78.485")
# NetCDF files become ncdump text without the attribute that holds the
# command line; everything else is compared as written.
netcdf_as_text() {
  local f
  for f in $(find "$1" -name '*.nc'); do
    ncdump "$f" | grep -v '^[[:space:]]*:command_line = ' > "$f.cdl"; rm "$f"
  done
}
flag_run() {  # flag_run ARCHIVES... -- ARGS...
  local files=() which d bin
  while [ "$1" != -- ]; do files+=("$1"); shift; done; shift
  [[ " $* " == *" -j "* ]] || set -- "$@" ${jobs_flag[@]+"${jobs_flag[@]}"}
  count=$((count+1))
  for which in old new; do
    d="$work/$which"; rm -rf "$d"; mkdir -p "$d"
    for f in "${files[@]}"; do cp "$work/$f.arch" "$d/$f"; done
    bin=$old; [ $which = new ] && bin=$new
    # The list of the files written (new with the direct NDBC input) is left
    # out: it says what was written, and the files themselves are compared.
    (cd "$d" && "$bin" "$@" < /dev/null > console 2> stderr.all; echo $? > status
     grep -v "^buoyspec: \(.*: \)\?wrote " stderr.all > stderr; rm stderr.all)
    netcdf_as_text "$d"
  done
  if ! diff -r "$work/old" "$work/new" > /dev/null; then
    echo "DIFFER: ${files[*]} with $*"; diff -rq "$work/old" "$work/new" | head -3; fail=$((fail+1))
  fi
}
for name in a38 m40 ionly odd layouts; do
  for o in "${options[@]}"; do
    for x in "${exports[@]}"; do
      for e in "${estimators[@]}"; do
        for p in "${positions[@]}"; do
          flag_run $name -- $name --option ${o%%:*} ${o#*:} $x --estimator $e $p
        done
      done
    done
  done
done
# The wave systems in the exports that carry them: each estimator, option
# 2's buoy depth for the classes, one partition kept and the most.
for name in a38 m40 ionly layouts; do
  for e in "${estimators[@]}"; do
    flag_run $name -- $name --option 0 -o run.out --export netcdf,csv --partitions both --estimator $e
  done
  flag_run $name -- $name --option 2 $boundary -o run.eng --netcdf out.nc --csv out.csv --partitions watershed --max-partitions 20
  flag_run $name -- $name --option 1 -o run.eng --csv out.csv --partitions both --max-partitions 1
  flag_run $name -- $name --option 0 -o run.out --csv out.csv --partitions split
done
# A batch: every export of two archives of two stations, named after them
# in --output-dir.
for o in 0 1 "2 $boundary"; do
  flag_run layouts st -- layouts st --option $o --output-dir res --export netcdf,swan,csv -j ${JOBS:-2}
done
# The flags in another order, and command lines the tool refuses or stops.
flag_run layouts -- layouts --option 1 -o run.eng --csv out.csv --swan out.sp2 --netcdf out.nc
flag_run layouts -- layouts --option 0 -o run.out --export csv,swan,netcdf --lat 10 --lon 20
flag_run a38 -- a38 --option 0 -o run.out --swan same --netcdf same
flag_run a38 -- a38 --option 0 -o run.out --csv run.out
flag_run a38 -- a38 --option 1 -o run.eng --netcdf /dev/null
flag_run a38 -- a38 --option 0 -o run.out --export grib
flag_run a38 -- a38 --option 0 -o run.out --export netcdf,swan,netcdf
flag_run a38 -- a38 --option 0 -o run.out --export swan --swan y.sp2
flag_run a38 -- a38 --option 0 -o run.out --lat 28 --lon 1
flag_run a38 -- a38 --option 0 -o run.out --ww3 w.nc --ww3-factor 1.05 --ww3-frequencies 80 --keep-undirected
flag_run a38 -- a38 --option 0 -o run.out --tpar t.tpar --tpar-period mean
flag_run layouts st -- layouts st --option 0 --output-dir res --csv one.csv
flag_run a38 -- --help
echo "$count runs compared, $fail differ"
rm -rf "$work"
[ $fail -eq 0 ]
