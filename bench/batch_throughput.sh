#!/usr/bin/env bash
# sepflash-batch's throughput and memory, as ratios: cases per second on one core against the
# same cases read, run and formatted in a loop in one process (bench/batch_loop.cpp); on all
# cores against one; and the peak memory of 100 000 cases against 1 000.
#
# usage: bench/batch_throughput.sh BUILD_DIR   (a build with SEPFLASH_BENCH=ON)
#
# The cases are the four examples, linked under 10 000 (and 100 000) names in a fresh directory.
# Installs GNU time with apt-get if it is absent.
set -euo pipefail
(($# == 1)) || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
batch=$build/batch/sepflash-batch
loop=$build/bench/batch_loop
if [[ ! -x /usr/bin/time ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends time
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Links under count names, listed in $work/list-COUNT.
make_cases() {
  local count=$1 dir=$work/cases-$1
  mkdir -p "$dir"
  local examples=("$repo"/examples/*.case)
  for ((i = 0; i < count; i++)); do
    ln "${examples[i % ${#examples[@]}]}" "$dir/c$i.case" 2>/dev/null \
      || cp "${examples[i % ${#examples[@]}]}" "$dir/c$i.case"
    echo "$dir/c$i.case"
  done >"$work/list-$count"
}

seconds() {  # the wall time of a command, best of three
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(echo "$start $end $best" | awk '{t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3}')
  done
  echo "$best"
}

peak_kb() {  # the peak resident memory of a command, in kB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

make_cases 10000
cores=$(nproc)
one=$(seconds "$batch" -j 1 -q --list "$work/list-10000")
all=$(seconds "$batch" -j "$cores" -q --list "$work/list-10000")
base=$(seconds "$loop" "$work/list-10000")
eight=""
if ((cores >= 8)); then
  eight=$(seconds "$batch" -j 8 -q --list "$work/list-10000")
fi

make_cases 1000
make_cases 100000
small=$(peak_kb "$batch" -q --list "$work/list-1000")
large=$(peak_kb "$batch" -q --list "$work/list-100000")

awk -v one="$one" -v all="$all" -v base="$base" -v eight="$eight" -v cores="$cores" \
    -v small="$small" -v large="$large" 'BEGIN {
  printf "10000 cases: -j 1 takes %.2f times the in-process loop (target at most 1.3)\n", one / base
  printf "10000 cases: -j %d runs %.2f times as many cases a second as -j 1\n", cores, one / all
  if (eight != "") printf "10000 cases: -j 8 runs %.2f times as many cases a second as -j 1 (target at least 6)\n", one / eight
  printf "peak memory: 100000 cases take %.2f times that of 1000 (target at most 2)\n", large / small
}'
