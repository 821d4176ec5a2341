"""A table of samples, as a notebook would take it: read from a CSV, run, grouped by warning.

    usage: python3 cases_table.py CASES_CSV

CASES_CSV has a row per sample and a column per field of the case, named as
sepflash.case_fields() names them (cases_table.csv beside this file: nine
samples of three fluids, some typed with a slip). Each cell below (# %%)
runs as one of a notebook. Exits with 77, having said why, when pandas is
not installed.
"""

# %% Imports
from __future__ import annotations

import sys

try:
    import pandas as pd
except ImportError as missing:
    print(f"skipped: this example needs pandas ({missing})")
    sys.exit(77)

import sepflash

pd.set_option("display.width", 160)
pd.set_option("display.max_columns", None)
path = sys.argv[1] if len(sys.argv) > 1 else "cases_table.csv"

# %% The samples: a row each, named by the sample's column. The stages past every sample's count
# (here 4 to 10) may be left out, and a sample's cells past its own count left empty.
cases = pd.read_csv(path, index_col="sample")
print(cases[["methane", "heptanes_plus_molecular_weight", "stage_count", "stage_1_pressure"]])

# %% Every sample on every core, with the stock tank oil's true vapour pressure. A sample that
# cannot run is a row with its status and message; the others run.
figures = sepflash.run_frame(cases, tvp=True)
print(figures[["status", "oil_formation_volume_factor", "gas_oil_ratio",
               "stock_tank_oil_gravity", "true_vapor_pressure"]])
print(figures.loc[figures["status"] == "error", ["code", "message"]])

# %% What to look at before trusting the figures: each warning's code, a row per sample and
# code, grouped by code with its meaning.
codes = (figures["warning_codes"].str.split("\n").explode().dropna()
         .rename("code").reset_index())
meanings = sepflash.warning_codes()
by_code = codes.groupby("code")["sample"].agg(samples=", ".join, count="size")
by_code["meaning"] = by_code.index.map(meanings)
print(by_code.sort_values("count", ascending=False).to_string())

# %% The samples with no warning at all, their figures as the batch tool's CSV would hold them.
clean = figures[figures["warnings"].isna() & (figures["status"] == "ok")]
print(clean[["oil_formation_volume_factor", "gas_oil_ratio", "separator_gas_gravity"]])

# Every code is one the library documents, and every sample has a row.
assert set(by_code.index) <= set(meanings) and figures.index.equals(cases.index)
