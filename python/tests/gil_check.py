"""run() beside a busy Python thread: it must not wait for the interpreter lock at every call.

Run alone by CTest (RUN_SERIAL), since it times itself: a loop of run() with a second Python
thread spinning is compared with the same loop alone, and the check fails when it is more than
three times slower. A run() that gave the lock up for each case of a few microseconds would
wait for the other thread's switch interval every time (some milliseconds), tens of times
slower. The figures printed are ratios.
"""

import os
import sys
import threading
import time

import sepflash

CASE = sepflash.read_case_file(os.path.join(sys.argv[1], "worked.case"))
CALLS = 20000


def loop():
    start = time.perf_counter()
    for _ in range(CALLS):
        sepflash.run(CASE)
    return time.perf_counter() - start


def busy(stop):
    count = 0
    while not stop.is_set():
        count += 1


def main():
    loop()  # warm
    alone = min(loop() for _ in range(3))
    stop = threading.Event()
    spinner = threading.Thread(target=busy, args=(stop,))
    spinner.start()
    try:
        beside = min(loop() for _ in range(3))
    finally:
        stop.set()
        spinner.join()
    ratio = beside / alone
    print(f"run() beside a busy thread: {ratio:.2f} x its time alone")
    if ratio > 3.0:
        print("more than 3 x: run() waits for the interpreter lock", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
