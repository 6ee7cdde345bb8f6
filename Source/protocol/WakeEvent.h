#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

/** An auto-resetting event for one waiting thread, whose signal wakes that thread after letting
    go of the event's lock. The framework's event wakes its waiter while still holding its lock,
    so the woken thread first runs only to find the lock taken and sleeps again, and the unlock
    wakes it a second time: on a busy thread, twice the wake-ups.

    signal() may be called from any thread; the object must outlive every call of it. */
class WakeEvent
{
public:
    /** Sets the event; a thread in wait() wakes, and the next wait() returns at once. */
    void signal() noexcept
    {
        {
            const std::lock_guard<std::mutex> l (mutex);
            if (triggered)
                return; // already set: the waiter is woken by the signal that set it
            triggered = true;
        }
        condition.notify_one();
    }

    /** Waits until the event is set (without a limit when timeoutMs < 0) and clears it; false
        when the time ran out first. */
    bool wait (int timeoutMs)
    {
        std::unique_lock<std::mutex> l (mutex);
        const auto isSet = [this] { return triggered; };
        if (timeoutMs < 0)
            condition.wait (l, isSet);
        else if (! condition.wait_for (l, std::chrono::milliseconds (timeoutMs), isSet))
            return false;
        triggered = false;
        return true;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool triggered = false;
};
