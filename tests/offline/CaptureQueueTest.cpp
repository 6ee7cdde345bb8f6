// The capture queue: its memory follows what waits, a take of any length comes out whole and in
// order, and a push that outruns the prepared chunks or the capacity stops there and says which.

#include "offline/CaptureQueue.h"
#include "offline/OfflineChanOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
/** Sample i of a take: every value differs from its neighbours, so a lost, doubled or moved
    sample shows. */
float sampleAt (uint64_t i) { return (float) (i % 1000003); }

void fill (std::vector<float>& block, uint64_t from)
{
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = sampleAt (from + i);
}

/** Where the first sample that is not the take's comes in `got` (read from `from` on), or -1. */
long firstWrong (const std::vector<float>& got, size_t n, uint64_t from)
{
    for (size_t i = 0; i < n; ++i)
        if (got[i] != sampleAt (from + i))
            return (long) i;
    return -1;
}
} // namespace

// Right after it is made the queue holds only its first chunks, whatever its capacity; a take
// longer than the capacity, drained as it goes, comes out to the last sample while the memory
// stays at what waits plus the chunks prepared ahead.
TEST (CaptureQueueTest, LongTakesComeOutWholeInMemoryThatFollowsTheBacklog)
{
    struct Case
    {
        const char* name;
        size_t capacity, chunk, ahead, block, popEvery;
        uint64_t takeLength;
    };
    const Case cases[] = {
        // Ten minutes at 48 kHz in host blocks of 512, drained every 20 blocks as the capture
        // thread does: longer than the capacity (eight minutes) ever lets wait.
        { "ten minutes, default chunks", OfflineChanOut::queueCapacity, CaptureQueue::defaultChunk,
          CaptureQueue::defaultAhead, 512, 20, 28800000 },
        // Blocks that straddle chunk ends, a backlog of several chunks (the chunks ahead cover
        // what comes between two passes of the consumer).
        { "odd blocks over small chunks", 100000, 4099, 10, 1000, 37, 3000000 },
        // The offline file's upload: the capacity is one block, filled and emptied in turn.
        { "one-block capacity", 16384, CaptureQueue::defaultChunk, CaptureQueue::defaultAhead, 16384, 1, 400000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CaptureQueue q (c.capacity, c.chunk, c.ahead);
        const size_t chunk = q.chunkSize();
        EXPECT_LE (q.heldSamples(), (c.ahead + 1) * chunk) << "only the first chunks when made";

        std::vector<float> block (c.block), out (std::min<size_t> (16384, c.capacity));
        uint64_t pushed = 0, popped = 0;
        size_t blocks = 0, mostHeld = 0, mostWaiting = 0;
        long wrongAt = -1;
        while (pushed < c.takeLength && wrongAt < 0)
        {
            fill (block, pushed);
            ASSERT_EQ (q.push (block.data(), block.size()), block.size()) << "at sample " << pushed;
            pushed += block.size();
            mostWaiting = std::max (mostWaiting, q.read_available());
            if (++blocks % c.popEvery == 0 || pushed >= c.takeLength)
                while (q.read_available() > 0)
                {
                    const auto n = q.pop (out.data(), out.size());
                    const auto wrong = firstWrong (out, n, popped);
                    if (wrong >= 0)
                        wrongAt = (long) popped + wrong;
                    popped += n;
                }
            mostHeld = std::max (mostHeld, q.heldSamples());
        }
        EXPECT_EQ (wrongAt, -1) << "the first sample out of place";
        EXPECT_EQ (popped, pushed);
        EXPECT_FALSE (q.wasStarved());
        // What waited at most, rounded to chunks, the chunk being written, those ahead and as
        // many kept for reuse.
        EXPECT_LE (mostHeld, ((mostWaiting + chunk - 1) / chunk + 1 + 2 * c.ahead) * chunk);
    }
}

// A producer that runs ahead of the consumer stops at the last prepared chunk (starved) or at
// the capacity (full), taking all that fits before and nothing after, and goes on once the
// consumer has prepared again.
TEST (CaptureQueueTest, APushStopsAtTheLastReadyChunkOrTheCapacityAndSaysWhich)
{
    struct Case
    {
        const char* name;
        size_t capacity, chunk, ahead;
        size_t takenFirst;
        bool starved;
    };
    const Case cases[] = {
        { "outruns the chunks prepared", 100000, 1000, 2, 3000, true },
        { "reaches the capacity first", 2500, 1000, 4, 2500, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CaptureQueue q (c.capacity, c.chunk, c.ahead);
        std::vector<float> block (10000);
        fill (block, 0);
        EXPECT_EQ (q.push (block.data(), block.size()), c.takenFirst);
        EXPECT_EQ (q.wasStarved(), c.starved);
        EXPECT_EQ (q.push (block.data(), 1), 0u) << "nothing after the stop";

        std::vector<float> out (c.capacity);
        const auto n = q.pop (out.data(), 1500);
        EXPECT_EQ (n, 1500u);
        EXPECT_EQ (firstWrong (out, n, 0), -1);
        const auto more = q.push (block.data() + c.takenFirst, block.size() - c.takenFirst);
        EXPECT_GT (more, 0u) << "the consumer's pass prepared room again";
        EXPECT_EQ (q.pop (out.data(), out.size()), c.takenFirst - n + more);
        EXPECT_EQ (firstWrong (out, c.takenFirst - n + more, n), -1);
    }
}

// Producer and consumer on their own threads, the consumer preparing while the producer writes:
// every sample arrives once and in order. The producer waits when a push falls short, which the
// audio thread never does, so that the whole take crosses whatever the two threads' timing.
TEST (CaptureQueueTest, TwoThreadsPassEverySampleOnceInOrder)
{
    constexpr uint64_t total = 480 * 8000;
    CaptureQueue q (200000, 8192, 2);
    std::atomic<bool> wrong { false };
    std::thread consumer ([&] {
        std::vector<float> out (5000);
        uint64_t popped = 0;
        while (popped < total && ! wrong.load())
        {
            const auto n = q.pop (out.data(), out.size());
            if (firstWrong (out, n, popped) >= 0)
                wrong = true;
            popped += n;
            if (n == 0)
                std::this_thread::yield();
        }
    });
    std::vector<float> block (480);
    uint64_t pushed = 0;
    size_t shortPushes = 0;
    while (pushed < total && ! wrong.load())
    {
        fill (block, pushed);
        size_t done = 0;
        while (done < block.size() && ! wrong.load())
        {
            const auto n = q.push (block.data() + done, block.size() - done);
            done += n;
            if (done < block.size())
            {
                ++shortPushes;
                std::this_thread::yield();
            }
        }
        pushed += done;
    }
    consumer.join();
    EXPECT_FALSE (wrong.load());
    EXPECT_EQ (pushed, total);
    RecordProperty ("shortPushes", (int) shortPushes);
}
