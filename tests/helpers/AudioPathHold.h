#pragma once

#include "helpers/SessionTestAccess.h"
#include "helpers/SlowBuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tessivar::test
{
/** Holds the Session's audio lock on a thread of its own, as a reset does while it rebuilds the
    audio path, from construction until the end of scope: the audio blocks meanwhile find the
    path taken. Owned by one test; never made on the thread that holds the lock already. */
class AudioPathHold
{
public:
    explicit AudioPathHold (Session& s)
        : thread ([this, &s] {
              const AudioPathLock::RebuildScope sl (SessionTestAccess::audioLock (s));
              entered = true;
              released.get_future().wait();
          })
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (scaledMs (5000));
        while (! entered.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_TRUE (entered.load()) << "stall: the thread that holds the audio lock did not start";
    }

    ~AudioPathHold()
    {
        released.set_value();
        thread.join();
    }

private:
    std::promise<void> released;
    std::atomic<bool> entered { false };
    std::thread thread;
};
} // namespace tessivar::test
