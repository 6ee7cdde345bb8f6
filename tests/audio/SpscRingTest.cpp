// The single-producer single-consumer ring: order, wrap-around in two runs, dropping, and a
// producer and consumer on two threads that never see a value out of order.
#include <gtest/gtest.h>

#include "audio/SpscRing.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

TEST (SpscRingTest, KeepsOrderAcrossTheWrapInTwoRuns)
{
    SpscRing<int> ring (10);
    int next = 0, expected = 0;
    auto push = [&] (size_t n) {
        std::vector<int> values (n);
        std::iota (values.begin(), values.end(), next);
        const auto pushed = ring.push (values.data(), n);
        next += (int) pushed;
        return pushed;
    };

    struct Step
    {
        const char* name;
        size_t push, pop, skip;
        size_t pushed, popped, skipped, held;
        size_t firstRun; // readRuns' first run afterwards (the rest is in the second)
    };
    const Step steps[] = {
        { "fill", 12, 0, 0, 10, 0, 0, 10, 10 },
        { "pop some", 0, 7, 0, 0, 7, 0, 3, 3 },
        { "wrap", 6, 0, 0, 6, 0, 0, 9, 3 },
        { "pop across the end", 0, 5, 0, 0, 5, 0, 4, 4 },
        { "drop without reading", 3, 0, 5, 3, 0, 5, 2, 2 },
        { "drop more than held", 0, 0, 9, 0, 0, 2, 0, 0 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        EXPECT_EQ (push (s.push), s.pushed);
        std::vector<int> out (s.pop);
        EXPECT_EQ (ring.pop (out.data(), s.pop), s.popped);
        for (size_t i = 0; i < s.popped; ++i)
            EXPECT_EQ (out[i], expected++);
        EXPECT_EQ (ring.skip (s.skip), s.skipped);
        expected += (int) s.skipped;
        EXPECT_EQ (ring.read_available(), s.held);
        EXPECT_EQ (ring.write_available(), 10 - s.held);

        const auto runs = ring.readRuns (100);
        EXPECT_EQ (runs.firstSize, s.firstRun);
        EXPECT_EQ (runs.size(), s.held);
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ (i < runs.firstSize ? runs.first[i] : runs.second[i - runs.firstSize], expected + (int) i);
        if (s.held > 0)
        {
            EXPECT_EQ (ring.front(), expected);
        }
    }

    // Writing in place through the two free runs.
    const auto free = ring.writeRuns (7);
    ASSERT_EQ (free.size(), 7u);
    for (size_t i = 0; i < free.size(); ++i)
        (i < free.firstSize ? free.first[i] : free.second[i - free.firstSize]) = 100 + (int) i;
    ring.commitWrite (free.size());
    std::vector<int> out (5);
    ASSERT_EQ (ring.pop (out.data(), 5), 5u);
    EXPECT_EQ (out, (std::vector<int> { 100, 101, 102, 103, 104 }));

    // A fill across the end, cut to the room there is.
    ring.push (out.data(), 2);
    EXPECT_EQ (ring.writeRuns (100).firstSize, 1u) << "the free places wrap";
    EXPECT_EQ (ring.pushFill (-1, 9), 6u);
    std::vector<int> all (10);
    ASSERT_EQ (ring.pop (all.data(), 10), 10u);
    EXPECT_EQ (all, (std::vector<int> { 105, 106, 100, 101, -1, -1, -1, -1, -1, -1 }));
}

// A producer that finds the ring empty starts again at its first place, wherever the counts
// stand, so a ring that is emptied between fills keeps to the same few places.
TEST (SpscRingTest, AnEmptiedRingStartsAgainAtItsFirstPlace)
{
    SpscRing<int> ring (100);
    const int* first = ring.writeRuns (1).first;
    EXPECT_EQ (reinterpret_cast<uintptr_t> (first) % RingStorage<int>::alignment, 0u); // on a cache line
    const std::vector<int> values (30, 7);
    std::vector<int> out (30);
    for (size_t step = 0; step < 12; ++step)
    {
        SCOPED_TRACE (step);
        ASSERT_EQ (ring.push (values.data(), 10 + step), 10 + step);
        EXPECT_EQ (ring.readRuns (100).first, first);
        ASSERT_EQ (ring.pop (out.data(), 30), 10 + step);
    }
    // Not while anything is held: the values keep their places and their order.
    ring.push (values.data(), 30);
    ring.pop (out.data(), 29);
    ring.push (values.data(), 3);
    EXPECT_EQ (ring.readRuns (100).first, first + 29);
    EXPECT_EQ (ring.read_available(), 4u);
}

TEST (SpscRingTest, ProducerAndConsumerThreadsSeeOneUnbrokenCount)
{
    SpscRing<uint32_t> ring (1000);
    constexpr uint32_t total = 2000000;

    std::thread producer ([&ring] {
        uint32_t next = 0;
        size_t size = 1;
        while (next < total)
        {
            // Alternates between bulk pushes and writing in place.
            const auto n = std::min<size_t> (size, total - next);
            if (size % 2 == 0)
            {
                std::vector<uint32_t> values (n);
                std::iota (values.begin(), values.end(), next);
                next += (uint32_t) ring.push (values.data(), n);
            }
            else
            {
                const auto runs = ring.writeRuns (n);
                for (size_t i = 0; i < runs.size(); ++i)
                    (i < runs.firstSize ? runs.first[i] : runs.second[i - runs.firstSize]) = next + (uint32_t) i;
                ring.commitWrite (runs.size());
                next += (uint32_t) runs.size();
            }
            size = size % 97 + 1;
        }
    });

    uint32_t expected = 0;
    bool inOrder = true;
    std::vector<uint32_t> out (61);
    size_t size = 1;
    while (expected < total && inOrder)
    {
        const auto got = ring.pop (out.data(), size);
        for (size_t i = 0; i < got; ++i)
            inOrder = inOrder && out[i] == expected++;
        size = size % 61 + 1;
    }
    producer.join();
    EXPECT_TRUE (inOrder) << "broken near " << expected;
    EXPECT_EQ (expected, total);
}

// A third thread that only watches the fill (the queue report, the buffer graph) while a producer
// and a consumer run never sees more than the ring holds.
TEST (SpscRingTest, AWatcherOnAThirdThreadNeverSeesMoreThanTheCapacity)
{
    SpscRing<int> ring (64);
    std::atomic<bool> stop { false };
    std::thread producer ([&] {
        const std::vector<int> values (48, 1);
        while (! stop)
            ring.push (values.data(), values.size());
    });
    std::thread consumer ([&] {
        std::vector<int> out (48);
        while (! stop)
            ring.pop (out.data(), out.size());
    });

    size_t largest = 0;
    for (int i = 0; i < 2000000; ++i)
        largest = std::max (largest, ring.read_available());
    stop = true;
    producer.join();
    consumer.join();
    EXPECT_LE (largest, 64u);
}
