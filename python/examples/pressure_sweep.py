"""Stock tank oil gravity of the worked case against its first-stage pressure.

    usage: python3 pressure_sweep.py CASE_FILE PLOT_FILE

Runs the case with its first separator at 20, 40, ..., 1000 psia, collects the
answers in a pandas DataFrame and plots the oil gravity against the pressure
with matplotlib, into PLOT_FILE (PNG, SVG, PDF: by its extension). Exits with
77, having said why, when pandas or matplotlib is not installed.
"""

from __future__ import annotations

import copy
import sys

try:
    import matplotlib

    matplotlib.use("Agg")  # to a file: no display needed
    import matplotlib.pyplot as plt
    import pandas as pd
except ImportError as missing:
    print(f"skipped: this example needs pandas and matplotlib ({missing})")
    sys.exit(77)

import sepflash


def sweep(case: sepflash.Case) -> pd.DataFrame:
    pressures = [float(p) for p in range(20, 1001, 20)]
    cases = []
    for pressure in pressures:
        varied = copy.copy(case)
        varied.stage_pressure = (pressure,) + case.stage_pressure[1:]
        cases.append(varied)
    rows = []
    for pressure, outcome in zip(pressures, sepflash.run_many(cases)):
        if isinstance(outcome, sepflash.FatalError):
            print(f"{pressure:g} psia: {outcome} ({outcome.code})", file=sys.stderr)
            continue
        rows.append({
            "first_stage_pressure": pressure,
            "oil_formation_volume_factor": outcome.oil_formation_volume_factor,
            "stock_tank_oil_gravity": outcome.stock_tank_oil_gravity,
            "gas_oil_ratio": outcome.gas_oil_ratio,
            "separator_gas_gravity": outcome.separator_gas_gravity,
        })
    return pd.DataFrame(rows).set_index("first_stage_pressure")


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    table = sweep(sepflash.read_case_file(sys.argv[1]))
    best = table["stock_tank_oil_gravity"].idxmax()
    print(table.loc[[table.index[0], best, table.index[-1]]].to_string())

    figure, axes = plt.subplots(figsize=(6, 4))
    table["stock_tank_oil_gravity"].plot(ax=axes, marker=".")
    axes.axvline(best, linestyle=":", color="grey")
    axes.set_xlabel("first-stage pressure [psia]")
    axes.set_ylabel("stock tank oil gravity [deg API]")
    axes.set_title("Worked case: oil gravity against separator pressure")
    figure.tight_layout()
    figure.savefig(sys.argv[2])
    print(f"plot: {sys.argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
