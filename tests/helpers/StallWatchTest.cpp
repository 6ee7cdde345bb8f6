// The end-to-end tests' stall replay: a try that fails while the machine held a thread back is
// played again, a bounded number of times; one that fails without a stall fails the test at once.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "helpers/StallWatch.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

using namespace tessivar::test;

namespace
{
/** Holds a thread of this process back, ready to run, for about 300 ms: it and four busy threads
    share one CPU. They take `name` when one is given. */
void makeAStall (const char* name = nullptr)
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    ASSERT_EQ (::sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    int cpu = CPU_SETSIZE - 1;
    while (cpu > 0 && ! CPU_ISSET (cpu, &allowed))
        --cpu;
    const auto pin = [cpu] {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (cpu, &one);
        ::pthread_setaffinity_np (::pthread_self(), sizeof (one), &one);
    };

    std::atomic<bool> spin { true };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i)
        threads.emplace_back ([&] {
            pin();
            if (name != nullptr)
                ::pthread_setname_np (::pthread_self(), name);
            while (spin && std::chrono::steady_clock::now() < until)
            {
            }
        });
    for (auto& t : threads)
        t.join();
}
} // namespace

bool kernelTellsRunQueueWaits()
{
    return std::ifstream ("/proc/thread-self/schedstat").good();
}

// The replay's verdicts, judged by stalls of the case's own: a real hold of the machine, which
// can come at any try, cannot change them. (Whether the watch sees a real stall is the next
// test's matter.)
TEST (StallWatchTest, OnlyFailuresMetDuringAStallArePlayedAgain)
{
    const struct
    {
        const char* name;
        int failingTries; // the first tries fail, the later ones pass
        bool stallWhenFailing;
        int expectedTries;
        bool expectedFailure;
    } cases[] = {
        { "passes at once", 0, false, 1, false },
        { "fails without a stall", 3, false, 1, true },
        { "fails once during a stall, then passes", 1, true, 2, false },
        { "fails during a stall at every try", 3, true, 3, true }, // a fault that shows every time
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int tries = 0;
        bool stalled = false;
        const auto watchTry = [&] (auto&& runTry) {
            stalled = false;
            runTry();
            return stalled ? std::string ("the case stalled itself") : std::string();
        };
        const auto run = [&] {
            judgeReplaying (c.name, 3, watchTry, [&] {
                if (++tries > c.failingTries)
                    return;
                stalled = c.stallWhenFailing;
                ADD_FAILURE() << "the case failed";
            });
        };
        if (c.expectedFailure)
            EXPECT_NONFATAL_FAILURE (run(), "the case failed");
        else
            run();
        EXPECT_EQ (tries, c.expectedTries);
    }
}

TEST (StallWatchTest, SeesAThreadTheMachineHeldBack)
{
    if (! kernelTellsRunQueueWaits())
        GTEST_SKIP() << "this kernel does not tell how long threads wait for a CPU";
    StallWatch quiet;
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    quiet.stop();

    StallWatch busy;
    makeAStall();
    busy.stop();
    EXPECT_TRUE (busy.met());
    EXPECT_NE (busy.describe().find ("held"), std::string::npos);
    if (quiet.met())
        std::printf ("[ note ] the machine itself stalled a thread: %s\n", quiet.describe().c_str());
}

TEST (StallWatchTest, TellsWhenAStallWasAndLeavesOutTheLoadItIsToldOf)
{
    if (! kernelTellsRunQueueWaits())
        GTEST_SKIP() << "this kernel does not tell how long threads wait for a CPU";
    const auto nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
    };

    StallWatch watch;
    makeAStall ("held load");
    const auto after = nowMs();
    watch.stop();
    EXPECT_NE (watch.describeNear (after, 1000.0, 100.0).find ("\"held load\""), std::string::npos) << watch.describe();
    EXPECT_EQ (watch.describeNear (after - 10000, 1000.0, 100.0), "") << "a stall ten seconds before it was";

    // A test's own load waits for a CPU by design. (The CPU it holds can still show, through a
    // thread pinned there that wakes late.)
    StallWatch ignoring (25.0, 100.0, "held load");
    makeAStall ("held load");
    ignoring.stop();
    EXPECT_EQ (ignoring.describe().find ("\"held load\""), std::string::npos) << ignoring.describe();
}
