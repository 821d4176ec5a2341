#!/usr/bin/env python3
"""The ways of running many cases from Python, each against a loop of sepflash.run.

usage: bench/python_ways.py MODULE_DIR [--count N] [--workers W]

MODULE_DIR is the folder that holds the built package `sepflash` (BUILD/python). The cases are
those of bench/python_scaling.py (default 100,000). Each way gives every case's figures in this
process: run in a loop; run_many on every core; run_frame on every core, from a frame of cases;
a spawned Pool of W processes mapping run (chunks of 1,000); and, with Dask, sepflash.dask.run_frame
on a LocalCluster of W worker processes of one thread each (partitions of 10,000), with the
cluster started beforehand and the frame sent as part of the call. Every timing is the least of
SEPFLASH_BENCH_REPS rounds (default 3). Only ratios are printed: the loop's time over each
way's, so more is faster.
"""

import argparse
import logging
import multiprocessing
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import python_scaling  # noqa: E402  (its cases)


def least(action, reps):
    best = float("inf")
    for _ in range(reps):
        start = time.perf_counter()
        action()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("module_dir")
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()
    sys.path.insert(0, args.module_dir)
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [args.module_dir] + [p for p in [os.environ.get("PYTHONPATH")] if p])
    import sepflash  # noqa: E402  (from the build given)

    reps = int(os.environ.get("SEPFLASH_BENCH_REPS", "3"))
    cases = python_scaling.make_cases(sepflash, args.count)
    frame = sepflash.case_frame(cases)

    def loop():
        for case in cases:
            try:
                sepflash.run(case)
            except sepflash.FatalError:
                pass

    times = {"run, a loop": least(loop, reps)}
    times["run_many(jobs=0)"] = least(lambda: sepflash.run_many(cases), reps)
    times["run_frame(jobs=0)"] = least(lambda: sepflash.run_frame(frame), reps)
    with multiprocessing.get_context("spawn").Pool(args.workers) as pool:
        pool.map(sepflash.run, cases[:args.workers])
        times[f"Pool({args.workers}).map(run)"] = least(
            lambda: pool.map(sepflash.run, cases, chunksize=1000), reps)
    try:
        import dask.dataframe as dd
        import distributed

        import sepflash.dask
    except ImportError as missing:
        print(f"(no Dask: {missing})")
    else:
        with distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1,
                                      processes=True, dashboard_address=None,
                                      silence_logs=logging.ERROR) as cluster, \
                distributed.Client(cluster):
            parts = max(1, args.count // 10000)
            times[f"Dask, {args.workers} workers"] = least(
                lambda: sepflash.dask.run_frame(dd.from_pandas(frame, npartitions=parts))
                .compute(), reps)

    print(f"{args.count} cases, {os.cpu_count()} cores; a loop of run's time / each way's")
    for way, seconds in times.items():
        print(f"  {way:<28} {times['run, a loop'] / seconds:8.2f}")


if __name__ == "__main__":
    main()
