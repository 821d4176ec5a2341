#!/usr/bin/env bash
# sepflash-fit's peak memory per test row: the worked case fitted to 1,000 and to 20,000 tests
# (the README's three trains in turn), with and without --sg, the peak resident memory of each
# run from /usr/bin/time -f %M, and the growth between the two over the rows added. Only that
# ratio, in bytes a row, is printed.
#   usage: bench/fit_memory.sh BUILD
set -euo pipefail
build=${1:?usage: bench/fit_memory.sh BUILD}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rows in 1000 20000; do
  {
    echo "stage_1_pressure,stage_1_temperature,stage_2_pressure,stage_2_temperature,oil_formation_volume_factor,stock_tank_oil_gravity,gas_oil_ratio,separator_gas_gravity,stage_1_gas_oil_ratio,stage_2_gas_oil_ratio"
    for ((i = 0; i < rows; ++i)); do
      case $((i % 3)) in
        0) echo "50,75,14.7,60,1.481,40.7,828,0.921,809,19" ;;
        1) echo "100,75,14.7,60,1.456,41.4,795,0.874,735,60" ;;
        2) echo "200,75,14.7,60,1.452,41.7,791,0.869,652,139" ;;
      esac
    done
  } > "$work/tests-$rows.csv"
done
peak() {
  /usr/bin/time -f %M -o "$work/peak" "$build/fit/sepflash-fit" "$@" >/dev/null 2>&1 || true
  cat "$work/peak"
}
for sg in "" "--sg"; do
  small=$(peak $sg "$here/examples/worked.case" "$work/tests-1000.csv")
  large=$(peak $sg "$here/examples/worked.case" "$work/tests-20000.csv")
  echo "sepflash-fit ${sg:-without --sg}: $(((large - small) * 1024 / 19000)) bytes of peak memory a test row"
done
