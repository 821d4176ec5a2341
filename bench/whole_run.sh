#!/usr/bin/env bash
# One complete run of the worked example, sepflash against sepflash_floor (bench/floor.c), side
# by side in one hyperfine run: the ratio of the mean times, and the ratio of the peak resident
# memory. Both run in the same fresh directory (in $TMPDIR, or /tmp), each replacing "Results"
# there on every run, with their console output going to /dev/null.
#
# usage: bench/whole_run.sh BUILD_DIR [--instructions]
#   BUILD_DIR       a build with SEPFLASH_BENCH=ON (it holds sepflash and bench/sepflash_floor)
#   --instructions  also count the instructions of one run of each under callgrind
#
# Installs hyperfine, GNU time and, for --instructions, valgrind with apt-get if they are absent.
set -euo pipefail

if (($# < 1)); then
  echo "usage: $0 BUILD_DIR [--instructions]" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
instructions=false
[[ ${2:-} == --instructions ]] && instructions=true

missing=()
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
[[ -x /usr/bin/time ]] || missing+=(time)
if $instructions; then
  command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
fi
if ((${#missing[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

program=$build/sepflash
floor=$build/bench/sepflash_floor
answers=$repo/examples/worked.case
size=$(stat -c %s "$repo/examples/worked.results")
for executable in "$program" "$floor"; do
  [[ -x $executable ]] || { echo "no $executable: build with -DSEPFLASH_BENCH=ON" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The program must do the real work here, or the figure means nothing.
"$program" <"$answers" >/dev/null
cmp -s Results "$repo/examples/worked.results" || { echo "sepflash gave another report" >&2; exit 1; }

# exec, so that each run is the shell (whose start hyperfine measures and subtracts) and the
# program alone, with no fork in between.
hyperfine --shell=sh --warmup 50 --runs "${SEPFLASH_BENCH_RUNS:-1000}" \
  --export-csv "$work/times.csv" \
  -n sepflash "exec '$program' <'$answers' >/dev/null" \
  -n floor "exec '$floor' $size <'$answers' >/dev/null"

# Columns of hyperfine's CSV: command, mean, stddev, median, ...
column() { awk -F, -v name="$1" -v field="$2" '$1 == name { print $field }' "$work/times.csv"; }
awk -v a="$(column sepflash 2)" -v b="$(column floor 2)" -v c="$(column sepflash 4)" \
  -v d="$(column floor 4)" \
  'BEGIN { printf "whole run, time: sepflash / floor = %.2f (mean), %.2f (median)\n", a / b, c / d }'

# Peak resident set size [KiB], the largest of a few runs of each.
peak() {
  local largest=0 kib
  for _ in 1 2 3 4 5; do
    kib=$( { /usr/bin/time -f %M "$@" <"$answers" >/dev/null; } 2>&1 | tail -1)
    ((kib > largest)) && largest=$kib
  done
  echo "$largest"
}
programPeak=$(peak "$program")
floorPeak=$(peak "$floor" "$size")
awk -v a="$programPeak" -v b="$floorPeak" \
  'BEGIN { printf "whole run, peak memory: sepflash / floor = %.2f (%d KiB / %d KiB)\n", a / b, a, b }'

if $instructions; then
  count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" <"$answers" \
      >/dev/null 2>"$work/callgrind.log"
    awk '/^summary:/ { print $2 }' "$work/callgrind.out"
  }
  programCount=$(count "$program")
  floorCount=$(count "$floor" "$size")
  awk -v a="$programCount" -v b="$floorCount" \
    'BEGIN { printf "whole run, instructions: sepflash / floor = %.2f (%d / %d)\n", a / b, a, b }'
fi
