// The restartable timer behind the send watchdog and the pause detector.
#include <gtest/gtest.h>

#include "helpers/LogCapture.h"
#include "helpers/SlowBuild.h"
#include "protocol/DeadlineTimer.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using tessivar::test::waitUntil;

namespace
{
uint32_t now() { return juce::Time::getMillisecondCounter(); }
} // namespace

TEST (DeadlineTimerTest, FiresAfterThePeriodAndAgainUntilStopped)
{
    std::atomic<int> fired { 0 };
    std::atomic<uint32_t> firstAt { 0 };
    DeadlineTimer timer ("test timer", [&] {
        if (fired++ == 0)
            firstAt = now();
    });

    const auto started = now();
    timer.start (40);
    ASSERT_TRUE (waitUntil ([&] { return fired >= 3; }, 2000));
    EXPECT_GE (firstAt - started, 39u);
    timer.stop();
    const int afterStop = fired;
    std::this_thread::sleep_for (std::chrono::milliseconds (120));
    EXPECT_LE (fired - afterStop, 1) << "a stopped timer keeps firing";
    EXPECT_FALSE (timer.isRunning());
}

// Restarted more often than its period, as by every audio block, it never fires; once the
// restarts stop, it fires one period after the last.
TEST (DeadlineTimerTest, RestartsPostponeAndAStoppedTimerWakesForANewStart)
{
    std::atomic<int> fired { 0 };
    DeadlineTimer timer ("test timer", [&] { ++fired; });

    // A loaded machine can oversleep a restart by more than the period; the timer is then right
    // to fire, so the check only holds when every gap stayed inside the period.
    const uint32_t period = 200;
    uint32_t longestGap = 0;
    auto last = now();
    for (int i = 0; i < 30; ++i)
    {
        timer.stop();
        timer.start ((int) period);
        const auto startedAt = now();
        longestGap = std::max (longestGap, startedAt - last);
        last = startedAt;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    if (std::max (longestGap, now() - last) < period - 10)
    {
        EXPECT_EQ (fired.load(), 0);
    }
    fired = 0;
    ASSERT_TRUE (waitUntil ([&] { return fired > 0; }, 2000));
    EXPECT_GE (now() - last, period - 5);
    timer.stop();

    // Idle for a while, then a shorter period than before: the sleeping thread is woken.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    fired = 0;
    timer.start (1000);
    timer.start (20);
    const auto restarted = now();
    ASSERT_TRUE (waitUntil ([&] { return fired > 0; }, 2000));
    EXPECT_LT (now() - restarted, 500u) << "the earlier deadline was missed";
}

TEST (DeadlineTimerTest, StartAndStopFromManyThreadsAndTheCallbackStopsItself)
{
    std::atomic<int> fired { 0 };
    std::unique_ptr<DeadlineTimer> timer;
    timer = std::make_unique<DeadlineTimer> ("test timer", [&] {
        ++fired;
        timer->stop();
    });

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            for (int i = 0; i < 2000; ++i)
                (i + t) % 3 == 0 ? timer->stop() : timer->start (1);
        });
    for (auto& t : threads)
        t.join();

    // The churn may have left a callback running; its own stop() could otherwise land after the
    // start below (so nothing fires) or its count after the reset (so two seem to).
    timer->stop();
    std::this_thread::sleep_for (std::chrono::milliseconds (tessivar::test::scaledMs (100)));
    fired = 0;
    timer->start (10);
    ASSERT_TRUE (waitUntil ([&] { return fired > 0; }, 2000));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_EQ (fired.load(), 1) << "the callback's own stop did not hold";
    timer->shutdown(); // joins the thread before the pointer goes
    timer.reset();
}
