#!/usr/bin/env python3
"""Measures how much slower than an idle machine this one runs right now, for the tests' time bounds.

Two looks, the larger wins:
  wake   how late short sleeps wake up (the 90th percentile of 300 sleeps of 1 ms): a thread that
         waits for real time meets the same lateness at every wait
  load   the one-minute load average per usable core, above one

Prints one line, "<factor> wake_late_ms=<ms> load=<load>/<cores>"; the factor is at least 1 and
at most 8 (tests/helpers/SlowBuild.h takes no more). tools/run-tests.sh exports the factor as
TESSIVAR_TEST_SLOWNESS before the tests start.

    python3 tools/test-slowness.py
"""

import os
import time

SLEEPS = 300
SLEEP_S = 0.001
# A sleep that wakes this late on every wait is what an idle machine's wake-up costs; each
# further LATE_PER_STEP_MS adds one to the factor.
LATE_PER_STEP_MS = 1.0
MOST = 8.0


def usable_cores():
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    try:
        with open("/sys/fs/cgroup/cpu.max") as f:
            quota, period = f.read().split()
        if quota != "max" and int(period) > 0:
            cores = min(cores, max(1, int(quota) // int(period)))
    except (OSError, ValueError):
        pass
    return max(cores, 1)


def wake_lateness_ms():
    late = []
    for _ in range(SLEEPS):
        start = time.perf_counter()
        time.sleep(SLEEP_S)
        late.append((time.perf_counter() - start - SLEEP_S) * 1000.0)
    late.sort()
    return late[int(len(late) * 0.9)]


def main():
    cores = usable_cores()
    late = wake_lateness_ms()
    load = os.getloadavg()[0]
    factor = max(1.0, 1.0 + late / LATE_PER_STEP_MS - 0.25, load / cores)
    factor = min(MOST, round(factor, 1))
    print(f"{factor} wake_late_ms={late:.2f} load={load:.1f}/{cores}")


if __name__ == "__main__":
    main()
