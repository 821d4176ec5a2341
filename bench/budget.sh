#!/usr/bin/env bash
# The instruction budget of the per-case path, counted by callgrind on the worked example:
# counts repeat exactly for one build, where times do not. Prints each figure as a count and a
# ratio:
#   whole run       one run of sepflash against bench/floor.c doing the same input and output
#   reading a case  readCase in that run: 23 prompts shown and 23 answers read
#   formatting      formatResultsReport in that run: the report's bytes in memory
#   train           runSeparatorTrain against the same formulas in plain float
#   sweep point     evaluatePoint at the case's own stage-1 pressure
#   batch case      runBatchCase and appendCsvRow, with the default outputs only
# The pieces are counted with callgrind's --toggle-collect on the function; the train, the
# sweep point and the batch case run in bench/budget_probe.cpp, once before the run that
# counts.
#
# usage: bench/budget.sh BUILD_DIR [--check | --record]
#   BUILD_DIR  a build with SEPFLASH_BENCH=ON
#   --check    exit with 1 when a count grew by more than 10 % over the figures recorded for
#              the build's compiler (bench/budget/<compiler>-<major version>.txt)
#   --record   write the figures to that file
#
# Installs valgrind with apt-get if it is absent.
set -euo pipefail

if (($# < 1 || $# > 2)); then
  echo "usage: $0 BUILD_DIR [--check | --record]" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mode=${2:-}
[[ -z $mode || $mode == --check || $mode == --record ]] || { echo "$0: unknown option $mode" >&2; exit 2; }

if ! command -v valgrind >/dev/null 2>&1; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends valgrind
fi

program=$build/sepflash
floor=$build/bench/sepflash_floor
probe=$build/bench/budget_probe
answers=$repo/examples/worked.case
for executable in "$program" "$floor" "$probe"; do
  [[ -x $executable ]] || { echo "no $executable: build with -DSEPFLASH_BENCH=ON" >&2; exit 2; }
done

# The compiler that built the program: the counts are its own.
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p;s/^set(CMAKE_CXX_COMPILER_VERSION "\([0-9]*\)\..*")$/\1/p' \
  "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | paste -sd-)
recorded=$repo/bench/budget/$compiler.txt

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The instructions of one run of "$@" on the worked case's answers; with TOGGLE set, only those
# inside the function it names.
count() {
  local options=()
  [[ -n ${TOGGLE:-} ]] && options=(--collect-atstart=no "--toggle-collect=$TOGGLE")
  # A fixed environment: the C library looks at every variable at start-up.
  env -i PATH=/usr/bin:/bin valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "${options[@]}" "$@" \
    <"$answers" >/dev/null 2>"$work/callgrind.log" \
    || { cat "$work/callgrind.log" >&2; echo "$*: failed under callgrind" >&2; exit 1; }
  awk '/^summary:/ { print $2 }' "$work/callgrind.out"
}

# The program must do the real work here, or the figures mean nothing.
"$program" <"$answers" >/dev/null
cmp -s Results "$repo/examples/worked.results" || { echo "sepflash gave another report" >&2; exit 1; }

declare -A figure
figure[whole]=$(count "$program")
figure[floor]=$(count "$floor" "$(stat -c %s "$repo/examples/worked.results")")
figure[read]=$(TOGGLE='sepflash::readCase(sepflash::ListIo&, sepflash::FluidCase&)' count "$program")
figure[format]=$(TOGGLE='sepflash::formatResultsReport*' count "$program")
for piece in checked-train plain-train sweep-point batch-case; do
  figure[$piece]=$(TOGGLE='sepflash::bench::measuredPiece*' count "$probe" "$piece" "$answers")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-16s %9s  %s\n' "($compiler)" instructions ratio
printf '%-16s %9d  %s x the floor (%d)\n' "whole run" "${figure[whole]}" \
  "$(ratio "${figure[whole]}" "${figure[floor]}")" "${figure[floor]}"
printf '%-16s %9d  %s of the whole run\n' "reading a case" "${figure[read]}" \
  "$(ratio "${figure[read]}" "${figure[whole]}")"
printf '%-16s %9d  %s of the whole run\n' "formatting" "${figure[format]}" \
  "$(ratio "${figure[format]}" "${figure[whole]}")"
printf '%-16s %9d  %s x the plain-float train (%d)\n' "train" "${figure[checked-train]}" \
  "$(ratio "${figure[checked-train]}" "${figure[plain-train]}")" "${figure[plain-train]}"
printf '%-16s %9d  %s x the train\n' "sweep point" "${figure[sweep-point]}" \
  "$(ratio "${figure[sweep-point]}" "${figure[checked-train]}")"
printf '%-16s %9d  %s x the train\n' "batch case" "${figure[batch-case]}" \
  "$(ratio "${figure[batch-case]}" "${figure[checked-train]}")"

names=(whole floor read format checked-train plain-train sweep-point batch-case)
if [[ $mode == --record ]]; then
  mkdir -p "$(dirname "$recorded")"
  {
    echo "# bench/budget.sh --record: instructions per piece, built by $compiler"
    for name in "${names[@]}"; do echo "$name ${figure[$name]}"; done
  } >"$recorded"
  echo "recorded in bench/budget/$compiler.txt"
elif [[ $mode == --check ]]; then
  [[ -f $recorded ]] || { echo "no figures recorded for $compiler (bench/budget.sh --record)" >&2; exit 1; }
  grown=0
  while read -r name before; do
    [[ $name == \#* || -z $name ]] && continue
    now=${figure[$name]:-}
    [[ -n $now ]] || continue
    # The floor is the C library's, not ours: its growth is reported, never a failure.
    if ((now * 10 > before * 11)); then
      if [[ $name == floor ]]; then
        echo "note: the floor grew from $before to $now instructions (another C library?)"
      else
        echo "$name grew by more than 10 %: $before recorded, $now now" >&2
        grown=1
      fi
    fi
  done <"$recorded"
  ((grown == 0)) || exit 1
  echo "every figure within 10 % of bench/budget/$compiler.txt"
fi
