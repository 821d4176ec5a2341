"""sepflash on a Dask cluster, where one machine is not enough: a Dask DataFrame of cases run a
partition at a time on the workers, and case files spread over them.

    import dask.dataframe as dd
    from dask.distributed import Client
    import sepflash, sepflash.dask

    client = Client("scheduler:8786")
    cases = dd.from_pandas(sepflash.case_frame(paths), npartitions=64)
    figures = sepflash.dask.run_frame(cases, tvp=True).compute()
    rows = sepflash.dask.run_files(client, paths)

Each partition is one call of sepflash.run_frame, which lets the interpreter lock go while it
runs: a worker's threads run partitions side by side. So jobs is 1 here by default, Dask
spreading the partitions over the threads; with workers of one thread each, jobs=0 runs each
partition on every core of its machine instead. A worker lost while it runs a partition loses
nothing: the scheduler runs that partition again elsewhere, and the figures are the same bits
on any machine.

Needs Dask (dask.dataframe, and dask.distributed for run_files).
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Sequence

import dask.dataframe

import sepflash

if TYPE_CHECKING:
    import distributed
    import pandas

__all__ = ["run_files", "run_frame"]


def run_frame(ddf: dask.dataframe.DataFrame, *, units: str = "field", jobs: int = 1,
              **figures: bool) -> dask.dataframe.DataFrame:
    """sepflash.run_frame over each partition of a Dask DataFrame of cases, lazily: a Dask
    DataFrame of the figures with the partitions' index, its columns known beforehand from
    sepflash.run_frame_meta, so that no partition runs until it is computed."""
    meta = sepflash.run_frame_meta(units=units, **figures)
    return ddf.map_partitions(sepflash.run_frame, units=units, jobs=jobs, meta=meta, **figures)


def run_files(client: "distributed.Client", paths: Sequence[str], *, units: str = "field",
              jobs: int = 1, files_per_task: int = 1000, **figures: bool) -> "pandas.DataFrame":
    """sepflash.run_files over a cluster: the paths cut into tasks of files_per_task, run by
    the client's workers (which must see the files under the same names), and the batch's rows
    gathered in the paths' order, a frame indexed 0, 1, ...."""
    import pandas

    if files_per_task < 1:
        raise ValueError(f"files_per_task must be at least 1, not {files_per_task}")
    paths = list(paths)
    tasks = [paths[i:i + files_per_task] for i in range(0, len(paths), files_per_task)]
    if not tasks:
        return sepflash.run_files([], units=units, **figures)
    futures = client.map(sepflash.run_files, tasks, units=units, jobs=jobs, **figures)
    return pandas.concat(client.gather(futures), ignore_index=True)
