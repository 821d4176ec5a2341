#!/usr/bin/env python3
"""The Python module's run_many on N threads against one thread, beside a control.

usage: bench/run_many_scaling.py MODULE_DIR [--floor BATCH_FLOOR] [--count N]

MODULE_DIR is the folder that holds the built package `sepflash` (BUILD/python for a build with
SEPFLASH_PYTHON=ON). The cases are the four examples in turn, each with its heptanes-plus
molecular weight moved by a few ten-thousandths, as bench/batch_scaling.sh makes them (default
100,000). run_many takes them at 1, 2, 4, 8 threads and all of them, in turns, every timing the
least of SEPFLASH_BENCH_REPS rounds (default 3), after one call that brings the results' memory
in. A first call in a fresh interpreter, which also faults that memory in, is timed apart at 1
thread and at all of them.

With --floor (bench/batch-floor of a build with SEPFLASH_BENCH=ON), the control runs in the same
turns: the floor's threads reading the example files, then arithmetic calibrated so that the
control on one thread takes as long as run_many on one thread. Its speed-up is what this machine
gives such work at that moment. Only ratios and counts are printed.
"""

import argparse
import copy
import os
import subprocess
import sys
import tempfile
import time

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
KINDS = ["heavy_oil", "ten_stage", "volatile_oil", "worked"]


def make_cases(sepflash, count):
    kinds = []
    for name in KINDS:
        with open(os.path.join(EXAMPLES, name + ".case"), encoding="utf-8") as file:
            kinds.append(sepflash.read_case(file.read()))
    cases = []
    for i in range(count):
        case = copy.copy(kinds[i % len(kinds)])
        case.plus_molecular_weight = case.plus_molecular_weight + (i % 997) * 1e-4
        cases.append(case)
    return cases


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def first_call(module_dir, count, jobs):
    """The time of run_many's first call in a fresh interpreter."""
    script = (
        "import sys, time; sys.path.insert(0, sys.argv[1]); sys.path.insert(0, sys.argv[2]);"
        "import sepflash, run_many_scaling as s;"
        "cases = s.make_cases(sepflash, int(sys.argv[3]));"
        "t = time.perf_counter(); sepflash.run_many(cases, jobs=int(sys.argv[4]));"
        "print(time.perf_counter() - t)"
    )
    here = os.path.dirname(os.path.abspath(__file__))
    out = subprocess.run(
        [sys.executable, "-c", script, module_dir, here, str(count), str(jobs)],
        check=True, capture_output=True, text=True).stdout
    return float(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("module_dir")
    parser.add_argument("--floor")
    parser.add_argument("--count", type=int, default=100000)
    args = parser.parse_args()
    sys.path.insert(0, args.module_dir)
    import sepflash  # noqa: E402  (from the build given)

    reps = int(os.environ.get("SEPFLASH_BENCH_REPS", "3"))
    cores = os.cpu_count() or 1
    threads = sorted({n for n in (1, 2, 4, 8, cores) if n <= cores})
    cases = make_cases(sepflash, args.count)
    sepflash.run_many(cases, jobs=0)

    with tempfile.TemporaryDirectory() as work:
        run_floor = None
        spin = 0
        if args.floor:
            listed = os.path.join(work, "list")
            with open(listed, "w", encoding="utf-8") as out:
                for i in range(args.count):
                    out.write(os.path.join(EXAMPLES, KINDS[i % len(KINDS)] + ".case") + "\n")

            def run_floor(jobs, k):
                subprocess.run([args.floor, "--list", listed, "-j", str(jobs), "--spin", str(k)],
                               check=True, stdout=subprocess.DEVNULL)

            one = min(timed(lambda: sepflash.run_many(cases, jobs=1)) for _ in range(reps))
            base = min(timed(lambda: run_floor(1, 0)) for _ in range(reps))
            probe = 10000
            sloped = min(timed(lambda: run_floor(1, probe)) for _ in range(reps))
            spin = max(0, round(probe * (one - base) / (sloped - base))) if sloped > base else 0

        best = {n: float("inf") for n in threads}
        best_floor = {n: float("inf") for n in threads}
        for _ in range(reps):
            for n in threads:
                best[n] = min(best[n], timed(lambda: sepflash.run_many(cases, jobs=n)))
                if run_floor:
                    best_floor[n] = min(best_floor[n], timed(lambda: run_floor(n, spin)))

    print(f"run_many, {args.count} cases, {cores} cores"
          + (f"; control: K = {spin} iterations a case" if run_floor else ""))
    if run_floor:
        print(f"  one thread: control / run_many {best_floor[1] / best[1]:.3f}")
        print(f"  {'threads':>7}  {'speed-up':>8}  {'control speed-up':>16}  "
              f"{'run_many / control':>18}")
    else:
        print(f"  {'threads':>7}  {'speed-up':>8}")
    for n in threads:
        speedup = best[1] / best[n]
        if run_floor:
            control = best_floor[1] / best_floor[n]
            print(f"  {n:>7}  {speedup:>8.2f}  {control:>16.2f}  {speedup / control:>18.2f}")
        else:
            print(f"  {n:>7}  {speedup:>8.2f}")
    cold = [min(first_call(args.module_dir, args.count, n) for _ in range(reps))
            for n in (1, cores)]
    print(f"  a first call in a fresh interpreter, {cores} threads / 1: {cold[0] / cold[1]:.2f}")


if __name__ == "__main__":
    main()
