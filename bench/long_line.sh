#!/usr/bin/env bash
# How the time to read one answer line grows with its length: sepflash on the worked case with
# its first answer followed by 16 MB and by 64 MB of ignored text. Reading in time linear in the
# input makes the second take about 4 times the first; reading that searched the line again for
# every block read took about 30 times.
#
# usage: bench/long_line.sh BUILD_DIR   (a build holding sepflash)
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "$1" && pwd)/sepflash
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for megabytes in 16 64; do
  {
    head -n 1 "$repo/examples/worked.case" | tr -d '\n'
    printf ' '
    head -c $((megabytes << 20)) /dev/zero | tr '\0' 'x'
    printf '\n'
    tail -n +2 "$repo/examples/worked.case"
  } >"$scratch/$megabytes.case"
done

# The least of three runs, in nanoseconds.
fastest() {
  local best=0
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "$program" -q --results "$scratch/Results" "$1" >/dev/null
    end=$(date +%s%N)
    if ((best == 0 || end - start < best)); then
      best=$((end - start))
    fi
  done
  echo "$best"
}

small=$(fastest "$scratch/16.case")
large=$(fastest "$scratch/64.case")
awk -v a="$large" -v b="$small" 'BEGIN { printf "64 MB line / 16 MB line: %.2f times the time\n", a / b }'
