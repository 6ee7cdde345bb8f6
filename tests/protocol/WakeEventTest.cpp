// The event the send thread sleeps on while its queue is empty.
#include <gtest/gtest.h>

#include "helpers/SlowBuild.h"
#include "protocol/WakeEvent.h"

#include <atomic>
#include <memory>
#include <thread>

using tessivar::test::scaledMs;

// A signal is kept until a wait takes it, however many came, and only one wait takes it: a
// message queued before the thread waits is never slept through, and the thread does not spin.
TEST (WakeEventTest, ASignalIsKeptForOneWait)
{
    WakeEvent event;
    EXPECT_FALSE (event.wait (0));

    event.signal();
    event.signal();
    EXPECT_TRUE (event.wait (0)) << "a signal given before the wait was lost";
    EXPECT_FALSE (event.wait (5)) << "the event did not clear itself, or kept a second signal";

    event.signal();
    EXPECT_TRUE (event.wait (-1));
}

// A thread that sleeps without a limit wakes for a signal given while it sleeps, every time.
TEST (WakeEventTest, ASleepingThreadWakesForEverySignal)
{
    // Shared with the waiter, which is left behind when even repeated signals cannot wake it.
    struct Shared
    {
        WakeEvent event;
        std::atomic<int> woken { 0 };
    };
    const auto shared = std::make_shared<Shared>();
    constexpr int rounds = 200;
    std::thread waiter ([shared] {
        for (int i = 0; i < rounds; ++i)
        {
            shared->event.wait (-1);
            ++shared->woken;
        }
    });
    auto& event = shared->event;
    auto& woken = shared->woken;
    for (int i = 0; i < rounds; ++i)
    {
        const int before = woken.load();
        event.signal();
        // The waiter takes each signal before the next is given, so none collapse into one.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (scaledMs (2000));
        while (woken.load() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (woken.load() == before)
        {
            ADD_FAILURE() << "round " << i << ": the signal did not wake the sleeping thread";
            break;
        }
    }
    // After a failure the waiter is let go with further signals, or left behind if they cannot
    // wake it either.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (scaledMs (2000));
    while (woken.load() < rounds && std::chrono::steady_clock::now() < until)
    {
        event.signal();
        std::this_thread::yield();
    }
    if (woken.load() < rounds)
        waiter.detach();
    else
        waiter.join();
    EXPECT_EQ (woken.load(), rounds);
}
