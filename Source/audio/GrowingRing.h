#pragma once

#include "audio/RingOps.h"
#include "audio/SpscRing.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

/** A ring of values that one thread both fills and reads (the audio thread's return rings and
    bypass delay lines), while other threads may watch how much it holds.

    The capacity bounds how much the ring may hold. Its positions wrap at a working size that
    starts small and grows (doubling, up to the capacity) as soon as the fill needs more, so a
    block writes where the blocks just before it read, in memory the cache still holds, instead
    of walking the whole capacity between two visits to a place. Growing moves the shorter of
    the two parts a wrapped fill lies in, within the storage, which was allocated and mapped up
    front: nothing is allocated on the way, and the working size never shrinks again.

    It has SpscRing's interface (runs of places, commit, push, pop, skip, retract), for one thread;
    the bulk steps are the shared RingOps.

    Ownership: held by value by the channel that uses it. */
template <typename T>
class GrowingRing : public RingOps<GrowingRing<T>, T>
{
    static_assert (std::is_trivially_copyable_v<T>, "the ring copies its values as bytes");

public:
    template <typename P>
    using Runs = typename SpscRing<T>::template Runs<P>;

    static constexpr size_t initialWorkingSize = 4096;

    explicit GrowingRing (size_t capacity)
        : cap (std::max<size_t> (1, capacity)), storage (cap), work (std::min (cap, initialWorkingSize))
    {
    }

    size_t capacity() const noexcept { return cap; }

    /** Where the positions wrap now. */
    size_t workingSize() const noexcept { return work; }

    //==============================================================================
    // [owner]
    size_t write_available() const noexcept { return cap - held(); }

    /** The free places, at most maxCount of them; the working size grows first when they do not
        fit in it. Fill them, then commitWrite(). */
    Runs<T> writeRuns (size_t maxCount) noexcept
    {
        const auto fill = held();
        const auto n = std::min (maxCount, cap - fill);
        if (fill + n > work)
            growFor (fill + n);
        return runsAt (wrap (readIndex + fill), n);
    }

    /** Publishes the first `count` places of the last writeRuns(). */
    void commitWrite (size_t count) noexcept
    {
        writeCount.store (writeCount.load (std::memory_order_relaxed) + count, std::memory_order_release);
    }

    /** The filled places, at most maxCount of them. Read them, then commitRead(). */
    Runs<const T> readRuns (size_t maxCount) const noexcept
    {
        const auto runs = runsAt (readIndex, std::min (maxCount, held()));
        return { runs.first, runs.firstSize, runs.second, runs.secondSize };
    }

    /** The filled places, oldest first, to change in place. */
    Runs<T> heldRuns() noexcept { return runsAt (readIndex, held()); }

    /** Frees the first `count` places of the last readRuns(). */
    void commitRead (size_t count) noexcept
    {
        readIndex = wrap (readIndex + count);
        readCount.store (readCount.load (std::memory_order_relaxed) + count, std::memory_order_release);
    }

    /** The oldest value; only when read_available() is above 0. */
    const T& front() const noexcept { return storage[readIndex]; }

    /** The value `index` places after the oldest; only below read_available(). */
    const T& at (size_t index) const noexcept { return storage[wrap (readIndex + index)]; }

    /** Drops up to `count` of the oldest values without reading them; returns how many. */
    size_t skip (size_t count) noexcept
    {
        const auto n = std::min (count, held());
        commitRead (n);
        return n;
    }

    /** Takes back up to `count` of the newest values, as if they had never been pushed; returns
        how many. A watcher that reads the fill meanwhile sees at most what was there before. */
    size_t retract (size_t count) noexcept
    {
        const auto n = std::min (count, held());
        writeCount.store (writeCount.load (std::memory_order_relaxed) - n, std::memory_order_release);
        return n;
    }

    /** Empties the ring; the working size stays. */
    void reset() noexcept
    {
        readIndex = 0;
        readCount.store (0);
        writeCount.store (0);
    }

    //==============================================================================
    // [any]
    /** The filled places. Safe from a thread that only watches the fill (a meter, the queue
        report): the read position is taken first, and the write position taken after it is
        never behind it; the answer is capped at the capacity. */
    size_t read_available() const noexcept
    {
        const auto read = readCount.load (std::memory_order_acquire);
        return std::min ((size_t) (writeCount.load (std::memory_order_acquire) - read), cap);
    }

private:
    size_t held() const noexcept
    {
        return (size_t) (writeCount.load (std::memory_order_relaxed) - readCount.load (std::memory_order_relaxed));
    }

    /** A place index below twice the working size, wrapped into it. */
    size_t wrap (size_t index) const noexcept { return index >= work ? index - work : index; }

    Runs<T> runsAt (size_t start, size_t n) const noexcept
    {
        const auto first = std::min (n, work - start);
        return { storage.get() + start, first, storage.get(), n - first };
    }

    /** Doubles the working size until `needed` values fit (at most to the capacity). What is
        held keeps its order: when it wraps, its shorter part moves next to the other. */
    void growFor (size_t needed) noexcept
    {
        auto grown = work;
        while (grown < needed && grown < cap)
            grown = std::min (cap, grown * 2);

        const auto fill = held();
        const auto tail = readIndex + fill > work ? readIndex + fill - work : 0; // the part at the start
        const auto head = fill - tail;                                           // the part from readIndex on
        if (tail > 0)
        {
            if (tail <= head && work + tail <= grown)
            {
                // The wrapped part follows the rest, past the old end.
                std::memmove (storage.get() + work, storage.get(), tail * sizeof (T));
            }
            else
            {
                // The part before the old end moves to the new end; the wrapped part stays.
                std::memmove (storage.get() + grown - head, storage.get() + readIndex, head * sizeof (T));
                readIndex = grown - head;
            }
        }
        work = grown;
    }

    const size_t cap;
    RingStorage<T> storage;
    size_t work;          // where the places wrap now: at most cap
    size_t readIndex = 0; // the place of the oldest value
    alignas (64) std::atomic<uint64_t> writeCount { 0 };
    alignas (64) std::atomic<uint64_t> readCount { 0 };
};
