#!/usr/bin/env bash
# Runs two builds of buoyspec over the same generated archives and dialogue
# answers (every option, windows, intervals, minute 40, 'I'-only and 'K'-only
# sets, 47 bands, odd band layouts, orientations beyond one turn, depths
# either way, every frequency set) and compares every file, the console and
# the exit status (standard error without its warnings). A change that must not move a digit is checked with it:
#   git worktree add /tmp/before HEAD~1 && cmake -S /tmp/before -B /tmp/before/build -G Ninja \
#     && cmake --build /tmp/before/build
#   scripts/compare-outputs.sh /tmp/before/build/buoyspec build/buoyspec build/buoyspec-gen
# Usage: compare-outputs.sh OLD NEW GEN
set -u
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
echo "$count runs compared, $fail differ"
rm -rf "$work"
[ $fail -eq 0 ]
