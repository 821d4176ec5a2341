"""run_many, run_frame, a study and Ctrl-C: the KeyboardInterrupt within 0.2 s of the signal,
whatever the size.

Run alone by CTest (RUN_SERIAL), since it times itself. A child interpreter starts run_many on
millions of cases, on every core and on 1024 threads, or a grid of a million points on every
core, and says when it is about to; this process sends it SIGINT while the cases are still being
copied, or once its threads have started and run for a while, and the child says when its except
clause ran. Both read the same monotonic clock.
A run_many that looked at the signals only between batches of results, or whose workers kept
taking cases until the calling thread got round to them, took seconds. The check fails when the
median of the tries of a setting is above the bound, or any try above twice it. The figures
printed are fractions of the bound.

usage: interrupt_check.py EXAMPLES_DIR
"""

import importlib.util
import os
import signal
import statistics
import subprocess
import sys
import time

BOUND = 0.2
CASES = 3_000_000
# (the call, jobs, whether the signal comes once the cases run): the copy of the cases before
# run_many takes a good part of a second; the grid's points take seconds on every core.
SETTINGS = [("run_many", 0, False), ("run_many", 0, True), ("run_many", 1024, True),
            ("grid", 0, True), ("run_frame", 0, True)]
# run_frame's frame: fewer rows, since the frame and its figures hold them all at once.
FRAME_ROWS = 1_000_000
# While the cases are copied, and once they have run for a while.
COPYING_DELAY, RUNNING_DELAY = 0.02, 0.5
TRIES = 3


def child(examples, call, cases, jobs):
    import sepflash

    case = sepflash.read_case_file(f"{examples}/ten_stage.case")
    many = [case] * cases if call == "run_many" else []
    if call == "run_frame":
        frame = sepflash.case_frame([case]).iloc[[0] * FRAME_ROWS].reset_index(drop=True)
    print("ready", flush=True)
    try:
        if call == "run_many":
            sepflash.run_many(many, jobs=jobs)
        elif call == "run_frame":
            sepflash.run_frame(frame, jobs=jobs)
        else:
            sepflash.grid(case, (3, None, None, 1000), (9, None, None, 1000), jobs=jobs)
    except KeyboardInterrupt:
        print(time.monotonic(), flush=True)
        return 0
    print("ended", flush=True)
    return 1


def wait_for_threads(pid):
    """Until the call has started threads in the process (two at least)."""
    tasks = f"/proc/{pid}/task"
    give_up = time.monotonic() + 60
    while len(os.listdir(tasks)) < 3:
        if time.monotonic() > give_up:
            raise RuntimeError("the call started no threads")
        time.sleep(0.001)


def latency(examples, call, jobs, running):
    process = subprocess.Popen(
        [sys.executable, __file__, examples, "child", call, str(CASES), str(jobs)],
        stdout=subprocess.PIPE, text=True)
    try:
        if process.stdout.readline().strip() != "ready":
            raise RuntimeError("the child did not start")
        if running and os.path.isdir(f"/proc/{process.pid}/task"):
            wait_for_threads(process.pid)
        time.sleep(RUNNING_DELAY if running else COPYING_DELAY)
        sent = time.monotonic()
        process.send_signal(signal.SIGINT)
        said = process.stdout.readline().strip()
        if process.wait(timeout=120) != 0:
            raise RuntimeError(f"{call} was not interrupted: {said!r}")
        return float(said) - sent
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    if sys.argv[2:3] == ["child"]:
        return child(sys.argv[1], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    failed = False
    for call, jobs, running in SETTINGS:
        if call == "run_frame" and importlib.util.find_spec("pandas") is None:
            print("run_frame: skipped, without pandas")
            continue
        tries = [latency(sys.argv[1], call, jobs, running) for _ in range(TRIES)]
        median, worst = statistics.median(tries), max(tries)
        what = {"grid": "points", "run_frame": "rows"}.get(call, "cases")
        when = f"the {what} run" if running else f"the {what} are copied"
        print(f"{call}, jobs={jobs}, signal while {when}: KeyboardInterrupt after "
              f"{median / BOUND:.2f} x the bound (median), {worst / BOUND:.2f} x (worst)")
        if median > BOUND or worst > 2 * BOUND:
            print(f"{call}, jobs={jobs}: the call held up the interrupt", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
