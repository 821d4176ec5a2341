#!/usr/bin/env python3
"""The Python module's run_frame and run_many on N threads against one thread, beside a control.

usage: bench/python_scaling.py MODULE_DIR [--floor BATCH_FLOOR] [--count N]

MODULE_DIR is the folder that holds the built package `sepflash` (BUILD/python for a build with
SEPFLASH_PYTHON=ON). The cases are the four examples in turn, each with its heptanes-plus
molecular weight moved by a few ten-thousandths, as bench/batch_scaling.sh makes them (default
100,000). run_frame takes them as a frame of cases (case_frame's), run_many as a list of Case,
each at 1, 2, 4, 8 threads and all of them, in turns, every timing the least of
SEPFLASH_BENCH_REPS rounds (default 3), after one call of each that brings the results' memory
in. A first call of run_many in a fresh interpreter, which also faults that memory in, is timed
apart at 1 thread and at all of them.

With --floor (bench/batch-floor of a build with SEPFLASH_BENCH=ON), the control runs in the same
turns: the floor's threads taking the cases, without reading their files (--read no: the cases of
a frame or a list are in memory already, and opening 100,000 files in the kernel would make the
control the file system's), then arithmetic calibrated so that the control on one thread takes
as long as run_frame on one thread. Its speed-up is what this
machine gives such work at that moment. Only ratios and counts are printed.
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
        "import sepflash, python_scaling as s;"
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
    frame = sepflash.case_frame(cases)
    calls = {
        "run_frame": lambda n: sepflash.run_frame(frame, jobs=n),
        "run_many": lambda n: sepflash.run_many(cases, jobs=n),
    }
    for call in calls.values():
        call(0)

    with tempfile.TemporaryDirectory() as work:
        run_floor = None
        spin = 0
        if args.floor:
            listed = os.path.join(work, "list")
            with open(listed, "w", encoding="utf-8") as out:
                for i in range(args.count):
                    out.write(os.path.join(EXAMPLES, KINDS[i % len(KINDS)] + ".case") + "\n")

            def run_floor(jobs, k):
                subprocess.run([args.floor, "--list", listed, "-j", str(jobs), "--spin", str(k),
                                "--read", "no"],
                               check=True, stdout=subprocess.DEVNULL)

            one = min(timed(lambda: calls["run_frame"](1)) for _ in range(reps))
            base = min(timed(lambda: run_floor(1, 0)) for _ in range(reps))
            probe = 10000
            sloped = min(timed(lambda: run_floor(1, probe)) for _ in range(reps))
            spin = max(0, round(probe * (one - base) / (sloped - base))) if sloped > base else 0

        best = {name: {n: float("inf") for n in threads} for name in calls}
        best_floor = {n: float("inf") for n in threads}
        for _ in range(reps):
            for n in threads:
                for name, call in calls.items():
                    best[name][n] = min(best[name][n], timed(lambda: call(n)))
                if run_floor:
                    best_floor[n] = min(best_floor[n], timed(lambda: run_floor(n, spin)))

    print(f"run_frame and run_many, {args.count} cases, {cores} cores"
          + (f"; control: K = {spin} iterations a case" if run_floor else ""))
    print(f"  one thread: run_many / run_frame {best['run_many'][1] / best['run_frame'][1]:.3f}"
          + (f", control / run_frame {best_floor[1] / best['run_frame'][1]:.3f}"
             if run_floor else ""))
    header = f"  {'threads':>7}" + "".join(f"  {name + ' speed-up':>18}" for name in calls)
    if run_floor:
        header += f"  {'control speed-up':>16}" + "".join(
            f"  {name + ' / control':>20}" for name in calls)
    print(header)
    for n in threads:
        speedups = {name: best[name][1] / best[name][n] for name in calls}
        line = f"  {n:>7}" + "".join(f"  {speedups[name]:>18.2f}" for name in calls)
        if run_floor:
            control = best_floor[1] / best_floor[n]
            line += f"  {control:>16.2f}" + "".join(
                f"  {speedups[name] / control:>20.2f}" for name in calls)
        print(line)
    cold = [min(first_call(args.module_dir, args.count, n) for _ in range(reps))
            for n in (1, cores)]
    print(f"  run_many's first call in a fresh interpreter, {cores} threads / 1: "
          f"{cold[0] / cold[1]:.2f}")


if __name__ == "__main__":
    main()
