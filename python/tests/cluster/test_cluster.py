"""Frames on a Dask cluster of worker processes: the gathered figures are the local ones to the
bit, and a worker killed while it runs loses no row."""

from __future__ import annotations

import copy
import logging
import os
import signal
import time

import pytest

import sepflash

from conftest import EXAMPLES

pd = pytest.importorskip("pandas")
dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

import sepflash.dask  # noqa: E402  (needs Dask)

# Debian's Tornado warns of its own start of an event loop, which Dask's cluster makes.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                       dashboard_address=None, silence_logs=logging.ERROR)
    with distributed.Client(cluster) as connected:
        yield connected
    cluster.close()


def cases_frame(rows: int) -> "pd.DataFrame":
    """The examples in turn, each with its heptanes-plus molecular weight moved a little, and a
    case whose train divides by zero every 97th row."""
    kinds = [sepflash.read_case_file(p) for p in sorted(EXAMPLES.glob("*.case"))]
    frame = sepflash.case_frame(kinds * (rows // len(kinds)))
    frame["heptanes_plus_molecular_weight"] += (frame.index % 997) * 1e-3
    frame.loc[frame.index % 97 == 5, "stage_1_pressure"] = 0.0
    return frame


def same_bits(a: "pd.DataFrame", b: "pd.DataFrame") -> bool:
    """The same columns, types and cells, every float to the bit."""
    floats = [name for name in a.columns if a[name].dtype == "float64"]
    return a.equals(b) and all(
        (a[n].to_numpy().view("uint64") == b[n].to_numpy().view("uint64")).all()
        for n in floats)


def test_a_dask_frame_gives_the_local_figures(client):
    frame = cases_frame(4000)
    local = sepflash.run_frame(frame, tvp=True, units="metric")
    cases = dd.from_pandas(frame, npartitions=7)
    meta = sepflash.run_frame_meta(tvp=True, units="metric")
    mapped = cases.map_partitions(sepflash.run_frame, tvp=True, units="metric", meta=meta)
    assert same_bits(mapped.compute(), local)
    assert same_bits(sepflash.dask.run_frame(cases, tvp=True, units="metric").compute(), local)
    # Without meta, Dask runs an empty partition to learn the columns.
    assert same_bits(cases.map_partitions(sepflash.run_frame).compute(),
                     sepflash.run_frame(frame))
    assert (local["code"] == 2100).sum() == len(frame[frame.index % 97 == 5])


def test_case_files_spread_over_the_workers_come_back_in_order(client, tmp_path):
    paths = [str(p) for p in sorted(EXAMPLES.glob("*.case"))] * 30
    paths.insert(17, str(tmp_path / "missing.case"))
    rows = sepflash.dask.run_files(client, paths, files_per_task=13, pb=True)
    assert same_bits(rows, sepflash.run_files(paths, pb=True))
    assert list(rows["case"]) == paths and rows.loc[17, "status"] == "error"
    assert len(sepflash.dask.run_files(client, [])) == 0
    with pytest.raises(ValueError, match="files_per_task"):
        sepflash.dask.run_files(client, paths, files_per_task=0)


def test_a_worker_killed_while_it_runs_loses_no_row(client):
    frame = cases_frame(800000)
    local = sepflash.run_frame(frame)
    figures = sepflash.dask.run_frame(dd.from_pandas(frame, npartitions=32), jobs=1)
    before = client.run(os.getpid)
    future = client.compute(figures)
    # Killed once it has begun a partition, so that the scheduler must run again what it held.
    deadline = time.monotonic() + 60
    victim = None
    while victim is None and time.monotonic() < deadline:
        busy = [worker for worker, tasks in client.processing().items() if tasks]
        victim = busy[0] if busy else None
        time.sleep(0.01)
    assert victim is not None, "no worker began a partition"
    os.kill(before[victim], signal.SIGKILL)
    assert not future.done(), "the partitions were done before the worker was killed"
    rows = future.result(timeout=300)
    assert same_bits(rows, local)
    # The nanny started another worker in the place of the one killed.
    assert before[victim] not in client.run(os.getpid).values()
