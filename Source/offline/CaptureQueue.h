#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

/** A single-producer single-consumer queue of samples whose memory grows with what it holds.

    The samples live in chunks of a fixed size. The producer (the host's audio thread during a
    take) only writes into chunks that are ready; it never allocates. The consumer, a thread that
    may allocate, keeps a few chunks ready beyond the one being written (prepare(), also run by
    every pop()) and takes back the chunks it has read, so the memory follows what waits plus
    the chunks prepared ahead, never the capacity.

    At most `capacity` samples wait at once, as in a ring of that size. A push that reaches a
    chunk the consumer has not prepared yet stops there, returns how many it took and raises
    wasStarved(): the producer's caller treats it like a full queue (nothing is dropped in the
    middle of what it took).

    The chunks hold their places by chunk number in a small table of slots (a ring of pointers):
    chunk j is in slot j % slotCount, and the table has room for every chunk that can be waiting
    plus those prepared ahead, so a slot is always free when the consumer prepares it.

        CaptureQueue q (23040000);
        q.push (samples, n);   // producer, never allocates
        q.pop (out, n);        // consumer, prepares the next chunks as it goes

    Ownership: held by value by its channel; made, prepared and destroyed off the audio thread. */
class CaptureQueue
{
public:
    static constexpr size_t defaultChunk = (size_t) 1 << 18; // 1 MiB of floats, 5.5 s at 48 kHz
    static constexpr size_t defaultAhead = 4;                 // chunks ready beyond the one written

    // [any but audio]
    /** Prepares the first chunks. Throws std::bad_alloc when they cannot be had. */
    explicit CaptureQueue (size_t capacity, size_t chunkSamples = defaultChunk, size_t ahead = defaultAhead)
        : cap (std::max<size_t> (1, capacity)),
          chunk (std::clamp<size_t> (chunkSamples, 1, cap)),
          readyAhead (std::max<size_t> (1, ahead)),
          slotCount ((cap + chunk - 1) / chunk + 1 + readyAhead),
          slots (new std::atomic<float*>[slotCount])
    {
        for (size_t i = 0; i < slotCount; ++i)
            slots[i].store (nullptr, std::memory_order_relaxed);
        spare.reserve (slotCount);
        if (! prepare())
        {
            releaseAll();
            throw std::bad_alloc();
        }
    }

    ~CaptureQueue() { releaseAll(); }

    size_t capacity() const noexcept { return cap; }
    size_t chunkSize() const noexcept { return chunk; }

    //==============================================================================
    // [producer]
    size_t write_available() const noexcept
    {
        return cap - (size_t) (writeCount.load (std::memory_order_relaxed) - readCount.load (std::memory_order_acquire));
    }

    /** Pushes as many of the values as fit and find their chunk ready, in one step; returns how
        many. Never allocates and never waits. */
    size_t push (const float* values, size_t count) noexcept
    {
        const auto start = writeCount.load (std::memory_order_relaxed);
        const auto n = std::min (count, write_available());
        size_t done = 0;
        while (done < n)
        {
            const auto pos = start + done;
            float* const place = slots[(size_t) ((pos / chunk) % slotCount)].load (std::memory_order_acquire);
            if (place == nullptr)
            {
                starved.store (true, std::memory_order_relaxed);
                break;
            }
            const auto offset = (size_t) (pos % chunk);
            const auto run = std::min (n - done, chunk - offset);
            std::memcpy (place + offset, values + done, run * sizeof (float));
            done += run;
        }
        writeCount.store (start + done, std::memory_order_release);
        return done;
    }

    //==============================================================================
    // [consumer]; read_available() also from a thread that only watches the fill
    size_t read_available() const noexcept
    {
        const auto read = readCount.load (std::memory_order_acquire);
        return std::min ((size_t) (writeCount.load (std::memory_order_acquire) - read), cap);
    }

    /** Pops up to `count` values into `values`, then prepares ahead; returns how many. */
    size_t pop (float* values, size_t count)
    {
        const auto start = readCount.load (std::memory_order_relaxed);
        const auto n = std::min (count, read_available());
        size_t done = 0;
        while (done < n)
        {
            const auto pos = start + done;
            const float* place = slots[(size_t) ((pos / chunk) % slotCount)].load (std::memory_order_relaxed);
            const auto offset = (size_t) (pos % chunk);
            const auto run = std::min (n - done, chunk - offset);
            std::memcpy (values + done, place + offset, run * sizeof (float));
            done += run;
        }
        // The chunks that the freed room reaches are ready before the producer sees the room.
        prepareFor (start + done);
        readCount.store (start + done, std::memory_order_release);
        return done;
    }

    /** Takes back the chunks read to their end and makes the chunk being written and the next
        ones ready, as far as the capacity lets the producer reach, reusing the chunks taken back
        before allocating. False when the memory for a chunk could not be had (the producer then
        finds it missing and says so). */
    bool prepare() noexcept { return prepareFor (readCount.load (std::memory_order_relaxed)); }

    //==============================================================================
    // [any]
    /** Samples of memory the queue holds now (chunks in use, ready or kept for reuse). */
    size_t heldSamples() const noexcept { return held.load (std::memory_order_relaxed); }

    /** True once a push found its chunk not prepared: the samples from there on were refused. */
    bool wasStarved() const noexcept { return starved.load (std::memory_order_relaxed); }

private:
    /** prepare() with the read position about to be published. */
    bool prepareFor (uint64_t readPosition) noexcept
    {
        const auto readChunk = readPosition / chunk;
        for (; released < readChunk; ++released)
            if (auto* old = slots[(size_t) (released % slotCount)].exchange (nullptr, std::memory_order_relaxed))
                spare.emplace_back (old);

        // The written position only grows, so the chunks up to `last` are needed or soon will be;
        // the producer cannot write past the capacity beyond the read position, and the table
        // has a slot for each chunk up to there.
        const auto writeChunk = writeCount.load (std::memory_order_acquire) / chunk;
        const auto last = std::min<uint64_t> (writeChunk + readyAhead, (readPosition + cap - 1) / chunk);
        bool ok = true;
        for (auto j = readChunk; j <= last; ++j)
        {
            auto& slot = slots[(size_t) (j % slotCount)];
            if (slot.load (std::memory_order_relaxed) != nullptr)
                continue;
            std::unique_ptr<float[]> made;
            if (! spare.empty())
            {
                made = std::move (spare.back());
                spare.pop_back();
            }
            else
            {
                made.reset (new (std::nothrow) float[chunk]);
                if (made == nullptr)
                {
                    ok = false;
                    break;
                }
                std::memset (made.get(), 0, chunk * sizeof (float)); // maps its pages here, not on the audio thread
                held.fetch_add (chunk, std::memory_order_relaxed);
            }
            slot.store (made.release(), std::memory_order_release);
        }

        while (spare.size() > readyAhead)
        {
            spare.pop_back();
            held.fetch_sub (chunk, std::memory_order_relaxed);
        }
        return ok;
    }

    void releaseAll() noexcept
    {
        for (size_t i = 0; i < slotCount; ++i)
            delete[] slots[i].exchange (nullptr);
        spare.clear();
        held = 0;
    }

    const size_t cap, chunk, readyAhead, slotCount;
    std::unique_ptr<std::atomic<float*>[]> slots;
    std::vector<std::unique_ptr<float[]>> spare; // [consumer] chunks taken back, ready for reuse
    uint64_t released = 0;                       // [consumer] chunks below this are taken back
    std::atomic<size_t> held { 0 };
    std::atomic<bool> starved { false };
    alignas (64) std::atomic<uint64_t> writeCount { 0 };
    alignas (64) std::atomic<uint64_t> readCount { 0 };
};
