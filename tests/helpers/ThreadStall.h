#pragma once

#include <cstdio>

namespace tessivar::test
{
/** Reads a thread's run-queue delay so far, in milliseconds, from its schedstat file
    ("/proc/<pid>/task/<tid>/schedstat"); false where the kernel does not tell. */
inline bool readRunQueueWaitMs (const char* schedstat, double& waitedMs)
{
    std::FILE* f = std::fopen (schedstat, "r");
    if (f == nullptr)
        return false;
    unsigned long long running = 0, waiting = 0;
    const bool read = std::fscanf (f, "%llu %llu", &running, &waiting) == 2;
    std::fclose (f);
    if (read)
        waitedMs = (double) waiting / 1.0e6;
    return read;
}

/** How long the calling thread has so far waited, ready to run, for a CPU (the kernel's
    run-queue delay from /proc/thread-self/schedstat), in milliseconds; 0 where the kernel does
    not tell. The real time a call took minus the growth of this over the call is the time the
    call itself took, running or blocked (on a lock, on the network), without the time a busy
    machine held the thread back. */
inline double runQueueWaitMs()
{
    double waited = 0.0;
    return readRunQueueWaitMs ("/proc/thread-self/schedstat", waited) ? waited : 0.0;
}

/** Times calls on one thread: the slowest in real time, and the slowest once the time the
    machine held the thread back (waiting for a CPU) is taken off. A bound on how long a call
    may take judges the second: a call slow only because the machine stalled the thread is
    a stall, not a fault, and the first tells that it happened. */
struct CallTimes
{
    double slowestMs = 0.0;    // real time
    double slowestOwnMs = 0.0; // real time less the wait for a CPU
    double heldBackMs = 0.0;   // the wait for a CPU during the call slowest in real time

    void add (double tookMs, double waitedMs)
    {
        if (tookMs > slowestMs)
        {
            slowestMs = tookMs;
            heldBackMs = waitedMs;
        }
        slowestOwnMs = tookMs - waitedMs > slowestOwnMs ? tookMs - waitedMs : slowestOwnMs;
    }

    /** Whether the machine stalled the thread past `boundMs` while the calls themselves kept
        within it. */
    bool stalledPast (double boundMs) const { return slowestMs >= boundMs && slowestOwnMs < boundMs; }

    /** Says so in the test's output when the machine stalled the thread past `boundMs`. */
    void sayIfStalled (double boundMs, const char* thread) const
    {
        if (stalledPast (boundMs))
            std::printf ("stall: the machine held %s back %.1f ms in its slowest call (%.1f ms, bound %.1f ms); "
                         "judged on the calls' own time, at most %.1f ms\n",
                         thread, heldBackMs, slowestMs, boundMs, slowestOwnMs);
    }
};
} // namespace tessivar::test
