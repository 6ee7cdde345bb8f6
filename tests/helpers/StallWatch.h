#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "helpers/ThreadStall.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

namespace tessivar::test
{
/** Watches, from a thread of its own, how long the machine keeps each thread of this process,
    and of the processes it started (the stand-in servers), waiting for a CPU: the kernel's
    run-queue delay from /proc/<pid>/task/<tid>/schedstat, sampled every 10 ms.

    An end-to-end test depends on more threads than the one that calls the audio block: the
    message thread that runs the Sessions' streaming timers, each Session's own threads, and the
    stand-in server. A thread held back, ready to run, for `boundMs` or more within any
    `windowMs` is a stall of the machine, not of the code: the watch remembers the worst one.
    So is one of the watch's own threads waking `boundMs` late: one pinned to each CPU (a CPU the
    machine held off) and one free to run anywhere (a machine too busy to sample). A thread
    that blocks (on a lock, on the network) is not waiting for a CPU and never counts, nor do the
    threads named `ignoredName` (a test's own load, which waits for a CPU by design). */
class StallWatch
{
public:
    explicit StallWatch (double boundMs = 25.0, double windowMs = 100.0, std::string ignoredName = {})
        : bound (boundMs), window (windowMs), ignored (std::move (ignoredName)), sampler ([this] { run(); })
    {
        cpu_set_t usable;
        CPU_ZERO (&usable);
        if (::sched_getaffinity (0, sizeof (usable), &usable) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET (cpu, &usable))
                    heartbeats.emplace_back ([this, cpu] { beat (cpu); });
        heartbeats.emplace_back ([this] { beat (-1); }); // a machine too busy to run any thread soon
    }

    ~StallWatch() { stop(); }

    void stop()
    {
        running = false;
        if (sampler.joinable())
            sampler.join();
        for (auto& heartbeat : heartbeats)
            if (heartbeat.joinable())
                heartbeat.join();
    }

    /** Whether a watched thread met a stall. Call after stop(). */
    bool met() const { return worstMs >= bound; }

    /** The worst stall noted from `beforeMs` before to `afterMs` after `atMs` (wall-clock
        milliseconds since the epoch), described, or nothing when none was. Call after stop(). */
    std::string describeNear (int64_t atMs, double beforeMs, double afterMs) const
    {
        const Stall* worst = nullptr;
        for (const auto& s : stalls)
            if (s.atMs >= atMs - beforeMs && s.atMs <= atMs + afterMs && (worst == nullptr || s.heldMs > worst->heldMs))
                worst = &s;
        if (worst == nullptr)
            return {};
        char text[320];
        std::snprintf (text, sizeof (text), "the machine held %s back %.0f ms within about %.0f ms, %+.0f ms from then",
                       worst->thread.c_str(), worst->heldMs, window, (double) (worst->atMs - atMs));
        return text;
    }

    /** The worst stall: which thread, and how long it was held back. Call after stop(). */
    std::string describe() const
    {
        char text[256];
        std::snprintf (text, sizeof (text), "the machine held %s back %.0f ms within about %.0f ms", worstThread.c_str(),
                       worstMs, window);
        return text;
    }

private:
    struct Sample
    {
        double atMs;
        double waitedMs;
    };

    struct Stall
    {
        int64_t atMs; // wall clock, when it was last seen
        double heldMs;
        std::string thread;
    };

    static int64_t wallClockMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
    }

    static double nowMs()
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    static std::vector<std::string> entries (const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir (folder.c_str()))
        {
            while (const dirent* e = ::readdir (dir))
                if (e->d_name[0] != '.')
                    names.emplace_back (e->d_name);
            ::closedir (dir);
        }
        return names;
    }

    /** This process's threads and those of its children, as "/proc/<pid>/task/<tid>". */
    static std::vector<std::string> watchedThreads()
    {
        std::vector<std::string> pids { std::to_string (::getpid()) };
        for (const auto& tid : entries ("/proc/self/task"))
        {
            std::ifstream children ("/proc/self/task/" + tid + "/children");
            std::string child;
            while (children >> child)
                pids.push_back (child);
        }
        std::vector<std::string> threads;
        for (const auto& pid : pids)
            for (const auto& tid : entries ("/proc/" + pid + "/task"))
                threads.push_back ("/proc/" + pid + "/task/" + tid);
        return threads;
    }

    static bool waitedMs (const std::string& thread, double& waited)
    {
        return readRunQueueWaitMs ((thread + "/schedstat").c_str(), waited);
    }

    static std::string commOf (const std::string& thread)
    {
        std::ifstream comm (thread + "/comm");
        std::string name;
        std::getline (comm, name);
        return name;
    }

    static std::string nameOf (const std::string& thread)
    {
        const auto name = commOf (thread);
        // thread is "/proc/<pid>/task/<tid>"
        const auto pidEnd = thread.find ('/', 6);
        return "\"" + name + "\" (process " + thread.substr (6, pidEnd - 6) + ", thread " + thread.substr (thread.rfind ('/') + 1) + ")";
    }

    void note (double heldMs, const std::string& thread)
    {
        const std::lock_guard<std::mutex> l (worstLock);
        if (heldMs > worstMs)
        {
            worstMs = heldMs;
            worstThread = thread;
        }
        if (heldMs < bound)
            return;
        // The same hold is seen again at every sample while it is inside the window: one entry.
        const auto at = wallClockMs();
        for (auto s = stalls.rbegin(); s != stalls.rend() && (double) (at - s->atMs) <= window; ++s)
            if (s->thread == thread)
            {
                s->atMs = at;
                s->heldMs = std::max (s->heldMs, heldMs);
                return;
            }
        stalls.push_back ({ at, heldMs, thread });
    }

    void run()
    {
        constexpr int periodMs = 10;
        std::map<std::string, std::deque<Sample>> history;
        int pass = 0;
        std::vector<std::string> threads;
        while (running)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (periodMs));
            const double now = nowMs();

            if (pass++ % 10 == 0) // threads come and go; look for them every 100 ms
                threads = watchedThreads();
            for (const auto& thread : threads)
            {
                double waited = 0.0;
                if (! waitedMs (thread, waited))
                    continue;
                auto& samples = history[thread];
                samples.push_back ({ now, waited });
                while (samples.size() > 1 && now - samples.front().atMs > window)
                    samples.pop_front();
                // (A new thread may take its name only once it runs: it is asked when it is held.)
                if (const double held = waited - samples.front().waitedMs; held >= bound && (ignored.empty() || commOf (thread) != ignored))
                    note (held, nameOf (thread));
            }
        }
    }

    /** Wakes every few milliseconds on one CPU, or on any (`cpu` < 0). A virtual machine's host
        can hold a virtual CPU off for a hundred milliseconds at a time, and no thread's run-queue
        delay shows it: a thread pinned to that CPU that wakes late does. */
    void beat (int cpu)
    {
        if (cpu >= 0)
        {
            cpu_set_t only;
            CPU_ZERO (&only);
            CPU_SET (cpu, &only);
            if (::sched_setaffinity (0, sizeof (only), &only) != 0)
                return;
        }
        const auto who = cpu >= 0 ? "CPU " + std::to_string (cpu) + " (a thread pinned there woke late)"
                                  : std::string ("the stall watch's own thread");
        constexpr int periodMs = 5;
        double lastWake = nowMs();
        while (running)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (periodMs));
            const double now = nowMs();
            if (const double late = now - lastWake - periodMs; late >= bound)
                note (late, who);
            lastWake = now;
        }
    }

    const double bound, window;
    const std::string ignored;
    std::atomic<bool> running { true };
    std::mutex worstLock; // the sampler and the heartbeats note stalls
    double worstMs = 0.0;
    std::string worstThread;
    std::vector<Stall> stalls; // every hold that met the bound
    std::thread sampler;
    std::vector<std::thread> heartbeats;
};

/** The failures that `body` meets, on any thread, held back from the running test. Inside `body`,
    ASSERT_* ends the body, and HasFailure() does not see what is held back. */
template <typename Body>
std::vector<::testing::TestPartResult> holdFailures (Body&& body)
{
    // The calling thread's failures go to a reporter of its own, which also wins over one that
    // an enclosing check (EXPECT_NONFATAL_FAILURE) has put on this thread; other threads'
    // failures to the one for every thread.
    ::testing::TestPartResultArray here, elsewhere;
    {
        ::testing::ScopedFakeTestPartResultReporter others (::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                            &elsewhere);
        ::testing::ScopedFakeTestPartResultReporter mine (::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                          &here);
        body();
    }
    std::vector<::testing::TestPartResult> failures;
    for (const auto* results : { &here, &elsewhere })
        for (int i = 0; i < results->size(); ++i)
            if (results->GetTestPartResult (i).failed())
                failures.push_back (results->GetTestPartResult (i));
    return failures;
}

/** Decides what a case's held-back failures mean, and reports them unless the case is to be
    played again: it is, saying so, when it failed while the machine stalled a thread (`stall`
    describes it) and tries are left. A failure at the last try fails the test, stall or not:
    the number of tries is the bound on what a busy machine is forgiven, so a fault that shows
    at every try is never passed over. */
inline bool playAgainAfterStall (const std::string& what, const std::vector<::testing::TestPartResult>& failures,
                                 const std::string& stall, int attempt, int tries)
{
    if (failures.empty())
        return false;
    if (! stall.empty())
    {
        std::printf ("[ stall ] %s: try %d of %d failed while %s; %s\n", what.c_str(), attempt, tries, stall.c_str(),
                     attempt < tries ? "played again" : "no tries left: its failures stand");
        if (attempt < tries)
            return true;
    }
    for (const auto& f : failures)
        ADD_FAILURE_AT (f.file_name() != nullptr ? f.file_name() : "?", f.line_number())
            << what << (attempt > 1 ? " (try " + std::to_string (attempt) + " of " + std::to_string (tries) + ")" : std::string())
            << ": " << f.message();
    return false;
}

/** Runs one case up to `tries` times: `watchTry` runs one try through the function it is given
    and returns the stall that try met, described, or nothing when it met none. A try that fails
    during a stall is played again, saying so; a try that fails without one, or the last try,
    fails the test with every failure it met. Inside `body`, ASSERT_* ends the try (see
    holdFailures). */
template <typename WatchTry, typename Body>
void judgeReplaying (const std::string& what, int tries, WatchTry&& watchTry, Body&& body)
{
    for (int attempt = 1; attempt <= tries; ++attempt)
    {
        std::vector<::testing::TestPartResult> failures;
        const std::string stall = watchTry ([&] { failures = holdFailures (body); });
        if (! playAgainAfterStall (what, failures, stall, attempt, tries))
            return;
    }
}

/** Runs one case of an end-to-end test, up to `tries` times, while a StallWatch looks on. A try
    that fails while the machine stalled a thread is played again, saying so; a try that fails
    without a stall, or the last try, fails the test with every failure it met.
    Inside `body`, ASSERT_* ends the try (see holdFailures). */
template <typename Body>
void judgeReplayingStalls (const std::string& what, int tries, Body&& body)
{
    judgeReplaying (
        what, tries,
        [] (auto&& runTry) {
            StallWatch watch;
            runTry();
            watch.stop();
            return watch.met() ? watch.describe() : std::string();
        },
        body);
}
} // namespace tessivar::test
