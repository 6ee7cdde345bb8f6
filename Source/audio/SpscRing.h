#pragma once

#include "audio/RingOps.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

/** A single-producer single-consumer ring of plain values with a fixed capacity.

    Besides one-value and bulk push and pop, each side can work on the ring's places directly:
    writeRuns() and readRuns() give the free or filled places as at most two contiguous runs
    (the second is used only where the ring wraps), and commitWrite() / commitRead() publish
    what was done with them. So the audio thread copies, converts and scans whole arrays instead
    of going through the ring value by value, and drops values without copying them anywhere.

    The two counters only grow (64 bits never wrap in practice); each side keeps its own counter
    on its own cache line and reads the other side's with acquire order. A producer that finds
    the ring empty starts again at its first place (nothing unread can be where it was), so a
    ring that its consumer keeps emptying stays in the few places it uses, warm in the cache,
    instead of walking its whole capacity.

    Ownership: held by value by the channel that uses it; the storage (RingStorage) is allocated
    and zeroed (so its pages are mapped) once in the constructor, never on the audio thread. */
template <typename T>
class SpscRing : public RingOps<SpscRing<T>, T>
{
    static_assert (std::is_trivially_copyable_v<T>, "the ring copies its values as bytes");

public:
    using value_type = T;
    using RingOps<SpscRing<T>, T>::push;
    using RingOps<SpscRing<T>, T>::pop;

    /** Up to two contiguous runs of places, in ring order. */
    template <typename P>
    struct Runs
    {
        P* first = nullptr;
        size_t firstSize = 0;
        P* second = nullptr;
        size_t secondSize = 0;

        size_t size() const noexcept { return firstSize + secondSize; }
    };

    explicit SpscRing (size_t capacity) : cap (std::max<size_t> (1, capacity)), storage (cap) {}

    size_t capacity() const noexcept { return cap; }

    //==============================================================================
    // [producer]
    size_t write_available() const noexcept
    {
        return cap - (size_t) (writeCount.load (std::memory_order_relaxed) - readCount.load (std::memory_order_acquire));
    }

    /** The free places, at most maxCount of them. Fill them, then commitWrite(). */
    Runs<T> writeRuns (size_t maxCount) noexcept
    {
        const auto written = writeCount.load (std::memory_order_relaxed);
        const auto read = readCount.load (std::memory_order_acquire);
        const auto n = std::min (maxCount, cap - (size_t) (written - read));
        if (n > 0 && read == written)
            start.store (written, std::memory_order_relaxed); // published by the commit's release
        return runsAt (written, n);
    }

    /** Publishes the first `count` places of the last writeRuns() to the consumer. */
    void commitWrite (size_t count) noexcept
    {
        writeCount.store (writeCount.load (std::memory_order_relaxed) + count, std::memory_order_release);
    }

    bool push (const T& value) noexcept { return push (&value, 1) == 1; }

    //==============================================================================
    // [consumer]
    /** The filled places. Also safe from a third thread that only watches the fill (a meter, the
        queue report): the read position is taken first, and the write position taken after it
        is never behind it, so the difference never wraps below zero. Between the two loads the
        consumer may free places and the producer fill them again, so a watcher's answer is capped
        at the capacity. */
    size_t read_available() const noexcept
    {
        const auto read = readCount.load (std::memory_order_acquire);
        return std::min ((size_t) (writeCount.load (std::memory_order_acquire) - read), cap);
    }

    /** The filled places, at most maxCount of them. Read them, then commitRead(). */
    Runs<const T> readRuns (size_t maxCount) const noexcept
    {
        const auto runs = runsAt (readCount.load (std::memory_order_relaxed), std::min (maxCount, read_available()));
        return { runs.first, runs.firstSize, runs.second, runs.secondSize };
    }

    /** Frees the first `count` places of the last readRuns() for the producer. */
    void commitRead (size_t count) noexcept
    {
        readCount.store (readCount.load (std::memory_order_relaxed) + count, std::memory_order_release);
    }

    /** [producer] How many values have been pushed since the ring was made or emptied. */
    uint64_t pushedTotal() const noexcept { return writeCount.load (std::memory_order_relaxed); }

    /** [consumer] How many values have been read since the ring was made or emptied. */
    uint64_t readTotal() const noexcept { return readCount.load (std::memory_order_relaxed); }

    /** The oldest value; only when read_available() is above 0. */
    const T& front() const noexcept { return storage[placeOf (readCount.load (std::memory_order_relaxed))]; }

    bool pop (T& value) noexcept { return pop (&value, 1) == 1; }

    /** Drops up to `count` values without reading them; returns how many. */
    size_t skip (size_t count) noexcept
    {
        const auto n = std::min (count, read_available());
        commitRead (n);
        return n;
    }

    //==============================================================================
    // [producer and consumer on one thread]
    /** Takes back up to `count` of the newest values, as if they had never been pushed; returns
        how many. Only for a ring whose one thread both pushes and pops: a watcher that reads the
        fill meanwhile sees at most what was there before. */
    size_t retract (size_t count) noexcept
    {
        const auto n = std::min (count, read_available());
        writeCount.store (writeCount.load (std::memory_order_relaxed) - n, std::memory_order_release);
        return n;
    }

    /** The value `index` places after the oldest; only below read_available(). */
    const T& at (size_t index) const noexcept
    {
        return storage[placeOf (readCount.load (std::memory_order_relaxed) + index)];
    }

    //==============================================================================
    // [neither side running]
    /** Empties the ring. */
    void reset() noexcept
    {
        readCount.store (0);
        writeCount.store (0);
        start.store (0);
    }

private:
    /** The place of the value with this count: counted from where the producer last started
        again. The consumer asks only for counts it has seen written, so it sees that start. */
    size_t placeOf (uint64_t count) const noexcept
    {
        return (size_t) ((count - start.load (std::memory_order_relaxed)) % cap);
    }

    Runs<T> runsAt (uint64_t count, size_t n) const noexcept
    {
        const auto place = placeOf (count);
        const auto first = std::min (n, cap - place);
        return { storage.get() + place, first, storage.get(), n - first };
    }

    const size_t cap;
    RingStorage<T> storage;
    alignas (64) std::atomic<uint64_t> writeCount { 0 };
    std::atomic<uint64_t> start { 0 }; // the count that the first place held when the producer last started there
    alignas (64) std::atomic<uint64_t> readCount { 0 };
};
