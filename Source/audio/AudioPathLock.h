#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

/** Guards the audio path (the channel lists, the delay lines and the playout state) between the
    audio thread, which only ever tries it, and the threads that rebuild the path, which wait
    for it.

    The audio thread's try is one atomic exchange and its release one store: no system call and
    no owner bookkeeping, so a block pays a few nanoseconds for it. Rebuilders are serialised by
    an ordinary recursive lock first, so the same thread may enter again, and only the one that
    holds it waits on the flag, for at most the rest of one audio block.

    Ownership: a member of the Session, held by value. */
class AudioPathLock
{
public:
    AudioPathLock() = default;

    /** [audio thread] A try for one block: isLocked() says whether the path is the block's. */
    class AudioScope
    {
    public:
        explicit AudioScope (AudioPathLock& l) noexcept
            : lock (l),
              locked (! l.taken.load (std::memory_order_relaxed) && ! l.taken.exchange (true, std::memory_order_acquire))
        {
        }
        ~AudioScope()
        {
            if (locked)
                lock.taken.store (false, std::memory_order_release);
        }
        bool isLocked() const noexcept { return locked; }

    private:
        AudioPathLock& lock;
        const bool locked;

        JUCE_DECLARE_NON_COPYABLE (AudioScope)
    };

    /** [any thread but the audio thread] Holds the path until the end of scope, waiting for the
        audio block that has it to end. */
    class RebuildScope
    {
    public:
        explicit RebuildScope (AudioPathLock& l) : lock (l)
        {
            lock.rebuilders.enter();
            if (lock.depth++ == 0)
                while (lock.taken.exchange (true, std::memory_order_acquire))
                    std::this_thread::yield();
        }
        ~RebuildScope()
        {
            if (--lock.depth == 0)
                lock.taken.store (false, std::memory_order_release);
            lock.rebuilders.exit();
        }

    private:
        AudioPathLock& lock;

        JUCE_DECLARE_NON_COPYABLE (RebuildScope)
    };

private:
    std::atomic<bool> taken { false };
    juce::CriticalSection rebuilders;
    int depth = 0; // under rebuilders

    JUCE_DECLARE_NON_COPYABLE (AudioPathLock)
};
