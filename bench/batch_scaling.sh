#!/usr/bin/env bash
# sepflash-batch's speed-up on N threads against that of its floor (bench/batch_floor.cpp): the
# same files read on the same threads, then a loop of arithmetic tuned to last as long as one of
# the batch's cases on one thread. The floor's speed-up is what this machine gives such work;
# the batch's over the floor's is what the batch keeps of it.
#
# usage: bench/batch_scaling.sh BUILD_DIR [COUNT...]   (a build with SEPFLASH_BENCH=ON;
#                                                      default counts 20000 100000)
#
# The cases are copies of the examples, each with its heptanes-plus molecular weight moved by a
# few ten-thousandths so that no two of a kind are the same, in a fresh directory under $TMPDIR
# (default /tmp). Every timing is the least of SEPFLASH_BENCH_REPS runs (default 3), the one the
# machine's other work disturbed least; only ratios and counts are printed.
set -euo pipefail
(($# >= 1)) || { echo "usage: $0 BUILD_DIR [COUNT...]" >&2; exit 2; }
examples_dir=$(cd "$(dirname "$0")/../examples" && pwd)
build=$(cd "$1" && pwd)
shift
counts=("$@")
((${#counts[@]} > 0)) || counts=(20000 100000)
batch=$build/batch/sepflash-batch
floor=$build/bench/batch-floor
for program in "$batch" "$floor"; do
  [[ -x $program ]] || { echo "$0: no $program (build with -DSEPFLASH_BENCH=ON)" >&2; exit 2; }
done
reps=${SEPFLASH_BENCH_REPS:-3}

cores=$(nproc)
threads=()
for n in 1 2 4 8 "$cores"; do
  if ((n <= cores)) && [[ " ${threads[*]} " != *" $n "* ]]; then
    threads+=("$n")
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/batch-scaling.XXXXXX")
trap 'rm -rf "$work"' EXIT

# count cases in $work/cases, listed in $work/list. The 14th answer of every example is the
# heptanes-plus molecular weight.
make_cases() {
  rm -rf "$work/cases"
  mkdir "$work/cases"
  awk -v count="$1" -v dir="$work/cases" -v list="$work/list" '
    FNR == 1 { kinds++ }
    { line[kinds, FNR] = $0; lines[kinds] = FNR }
    END {
      for (i = 0; i < count; i++) {
        k = i % kinds + 1
        path = sprintf("%s/c%07d.case", dir, i)
        for (j = 1; j <= lines[k]; j++) {
          if (j == 14) printf "%.4f\n", line[k, j] + (i % 997) * 1e-4 > path
          else print line[k, j] > path
        }
        close(path)
        print path > list
      }
    }' "$examples_dir"/*.case
}

# The wall time of one run, in microseconds, in $took.
took=0
time_once() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null
  local end=${EPOCHREALTIME/./}
  took=$((end - start))
}

least() { printf '%s\n' "$@" | sort -n | head -n 1; }

run_batch() { "$batch" --list "$work/list" --csv "$work/rows.csv" -q -j "$1"; }
run_floor() { "$floor" --list "$work/list" -j "$1" --spin "$2"; }
for count in "${counts[@]}"; do
  make_cases "$count"
  # The cases were just written, so they are in the page cache; one run of each fills the rest
  # (the programs' own pages, the directory's entries).
  run_batch 1 >/dev/null
  run_floor 1 0 >/dev/null

  # The floor's time on one thread is its reading plus a slope times K: two points give the
  # slope, and a third at the K they choose corrects it. Each is timed in turn with the batch
  # on one thread, as the table's runs are, so that a burst of the machine's other work meets
  # both.
  one_times=() io_times=() spin_times=()
  for ((r = 0; r < reps; r++)); do
    time_once run_batch 1
    one_times+=("$took")
    time_once run_floor 1 0
    io_times+=("$took")
  done
  spin=10000
  for _ in 1 2; do
    spin_times=()
    for ((r = 0; r < reps; r++)); do
      time_once run_batch 1
      one_times+=("$took")
      time_once run_floor 1 "$spin"
      spin_times+=("$took")
    done
    spin=$(awk -v b="$(least "${one_times[@]}")" -v f0="$(least "${io_times[@]}")" \
               -v fk="$(least "${spin_times[@]}")" -v k="$spin" 'BEGIN {
      if (fk <= f0 || b <= f0) { print 0; exit }
      printf "%d\n", k * (b - f0) / (fk - f0) + 0.5 }')
    ((spin > 0)) || break
  done
  batch_one=$(least "${one_times[@]}")
  floor_io=$(least "${io_times[@]}")

  # Batch then control at each thread count, the whole round repeated, so that both meet the
  # same load of the machine.
  declare -A batch_times=() floor_times=()
  for ((r = 0; r < reps; r++)); do
    for n in "${threads[@]}"; do
      time_once run_batch "$n"
      batch_times[$n]+=" $took"
      time_once run_floor "$n" "$spin"
      floor_times[$n]+=" $took"
    done
  done
  rows=""
  for n in "${threads[@]}"; do
    # shellcheck disable=SC2086  # the times are words
    rows+="$n $(least ${batch_times[$n]}) $(least ${floor_times[$n]})"$'\n'
  done
  unset batch_times floor_times

  printf '%s' "$rows" | awk -v count="$count" -v spin="$spin" -v cores="$cores" \
      -v b1="$batch_one" -v f0="$floor_io" '
    NR == 1 { tb1 = $2; tf1 = $3 }
    { n[NR] = $1; tb[NR] = $2; tf[NR] = $3 }
    END {
      printf "%d cases, %d cores; control: K = %d iterations a case\n", count, cores, spin
      printf "  one thread: the control reading alone / batch %.3f\n", f0 / b1
      printf "  one thread: control / batch, in the runs below %.3f\n", tf1 / tb1
      printf "  %7s  %14s  %16s  %15s\n", "threads", "batch speed-up", "control speed-up",
             "batch / control"
      for (i = 1; i <= NR; i++) {
        sb = tb1 / tb[i]; sf = tf1 / tf[i]
        printf "  %7d  %14.2f  %16.2f  %15.2f\n", n[i], sb, sf, sb / sf
      }
    }'
  rm -rf "$work/cases"
done
