#include "protocol/DeadlineTimer.h"

#include <chrono>

DeadlineTimer::DeadlineTimer (const juce::String& threadName, std::function<void()> cb)
    : juce::Thread (threadName), callback (std::move (cb))
{
    // Linux keeps at most 15 characters of a thread's name and refuses a longer one outright,
    // leaving the thread under the host's name in top and perf.
    jassert (threadName.length() <= 15);
    startThread();
}

DeadlineTimer::~DeadlineTimer()
{
    shutdown();
}

void DeadlineTimer::shutdown()
{
    deadlineNs = 0;
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);
}

int64_t DeadlineTimer::nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DeadlineTimer::start (int periodMs) noexcept
{
    const int64_t period = (int64_t) juce::jmax (1, periodMs) * 1000000;
    if (periodNs.load (std::memory_order_relaxed) != period)
        periodNs = period;
    const int64_t deadline = nowNs() + period;
    deadlineNs = deadline;

    // The thread re-reads the deadline after publishing what it sleeps for, so a wake-up is
    // needed only when it sleeps without a deadline or towards a later one.
    if (deadline < sleepTargetNs.load())
        wake.signal();
}

void DeadlineTimer::stop() noexcept
{
    // No wake-up: the thread wakes at the old deadline, finds none and goes idle. A stopped
    // timer is left alone (a store here is a full barrier, paid around every audio block).
    if (deadlineNs.load (std::memory_order_relaxed) != 0)
        deadlineNs = 0;
}

void DeadlineTimer::run()
{
    while (! threadShouldExit())
    {
        int64_t deadline = deadlineNs.load();

        if (deadline == 0)
        {
            sleepTargetNs = idleTarget;
            if (deadlineNs.load() == 0 && ! threadShouldExit())
                wake.wait (-1);
            continue;
        }

        const int64_t now = nowNs();
        if (now < deadline)
        {
            sleepTargetNs = deadline;
            if (deadlineNs.load() == deadline)
            {
                const auto waitMs = (int) ((deadline - now + 999999) / 1000000);
                wake.wait (juce::jmax (1, waitMs));
            }
            continue;
        }

        // Expired: schedule the next period, unless someone restarted or stopped us meanwhile.
        sleepTargetNs = idleTarget;
        if (deadlineNs.compare_exchange_strong (deadline, now + periodNs.load()))
        {
            try
            {
                if (callback)
                    callback();
            }
            catch (const std::exception& e)
            {
                juce::Logger::writeToLog (" timer " + getThreadName() + ", exception: " + e.what());
            }
            catch (...)
            {
                juce::Logger::writeToLog (" timer " + getThreadName() + ", exception: unknown");
            }
        }
    }
}
