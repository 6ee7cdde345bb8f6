#pragma once

#include "protocol/WakeEvent.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

/** A restartable one-shot-then-periodic timer served by one persistent thread.

    start() arms the timer to fire after the given period and, if it is not stopped, again every
    period after that; stop() disarms it. Both are lock-free in the common case (they only signal
    the thread when it is asleep with nothing to wait for, or when the new deadline is earlier
    than the one it sleeps towards), so they may be called around every audio block or every
    written frame. No thread is created or joined by start() or stop().

    The callback runs on the timer's own thread; it may call start() or stop().

    Ownership: held by value by its user (the Sender's write watchdog, the Session's pause
    detector); the thread lives from construction to destruction. The destructor waits for a
    callback in progress, so destroy the timer before anything the callback uses. */
class DeadlineTimer : private juce::Thread
{
public:
    DeadlineTimer (const juce::String& threadName, std::function<void()> callback);
    ~DeadlineTimer() override;

    // [any]
    /** Arms the timer to fire periodMs from now (a running timer starts over). */
    void start (int periodMs) noexcept;

    /** Disarms the timer. A callback already running finishes. */
    void stop() noexcept;

    bool isRunning() const noexcept { return deadlineNs.load() != 0; }

    /** Ends the thread (waiting for a callback in progress); start() does nothing afterwards. */
    void shutdown();

    using juce::Thread::setPriority;

private:
    // [timer thread]
    void run() override;

    static int64_t nowNs() noexcept;

    static constexpr int64_t idleTarget = INT64_MAX;

    std::function<void()> callback;
    std::atomic<int64_t> deadlineNs { 0 };     // 0: stopped
    std::atomic<int64_t> periodNs { 0 };
    std::atomic<int64_t> sleepTargetNs { idleTarget }; // what the thread waits for
    // Signalled from start() and shutdown(), also on the audio thread.
    WakeEvent wake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeadlineTimer)
};
