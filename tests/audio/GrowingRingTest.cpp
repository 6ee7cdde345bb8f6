// The ring that one thread fills and reads (return rings, bypass lines): a working size that
// grows with the fill while what is held keeps its order (also when it wraps at the moment it
// grows, either part moved), and a capacity that bounds exactly how much it holds.
#include <gtest/gtest.h>

#include "audio/GrowingRing.h"

#include <cstdint>
#include <deque>
#include <numeric>
#include <type_traits>
#include <vector>

namespace
{
/** Runs the ring beside a plain queue of the same values and checks that they agree. */
struct RingAndModel
{
    explicit RingAndModel (size_t capacity) : ring (capacity) {}

    size_t push (size_t count)
    {
        std::vector<int> values (count);
        for (auto& v : values)
            v = next++;
        const auto pushed = ring.push (values.data(), count);
        model.insert (model.end(), values.begin(), values.begin() + (long) pushed);
        return pushed;
    }

    size_t pop (size_t count)
    {
        std::vector<int> out (count);
        const auto popped = ring.pop (out.data(), count);
        for (size_t i = 0; i < popped; ++i)
        {
            EXPECT_EQ (out[i], model.front());
            model.pop_front();
        }
        return popped;
    }

    void expectSame() const
    {
        ASSERT_EQ (ring.read_available(), model.size());
        EXPECT_EQ (ring.write_available(), ring.capacity() - model.size());
        const auto runs = ring.readRuns (model.size());
        ASSERT_EQ (runs.size(), model.size());
        for (size_t i = 0; i < model.size(); ++i)
        {
            const int v = i < runs.firstSize ? runs.first[i] : runs.second[i - runs.firstSize];
            ASSERT_EQ (v, model[i]) << "place " << i;
            ASSERT_EQ (ring.at (i), model[i]) << "place " << i;
        }
        if (! model.empty())
        {
            EXPECT_EQ (ring.front(), model.front());
        }
    }

    GrowingRing<int> ring;
    std::deque<int> model;
    int next = 0;
};
} // namespace

TEST (GrowingRingTest, GrowsWithTheFillAndKeepsTheOrder)
{
    constexpr size_t start = GrowingRing<int>::initialWorkingSize; // 4096
    struct Step
    {
        size_t push, pop;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        size_t workingSize; // afterwards
    } cases[] = {
        { "stays small while the fill does", { { 3000, 2500 }, { 3000, 3000 }, { 3000, 3000 }, { 3596, 0 } }, start },
        { "held in one part", { { 4000, 0 }, { 500, 0 } }, 2 * start },
        { "wrapped, the part at the start is shorter", { { 1000, 1000 }, { 4000, 0 }, { 500, 0 } }, 2 * start },
        { "wrapped, the part before the end is shorter", { { 3500, 3500 }, { 4000, 0 }, { 500, 0 } }, 2 * start },
        { "full, then one more", { { 1000, 1000 }, { 4096, 0 }, { 1, 0 } }, 2 * start },
        { "several doublings at once", { { 2000, 2000 }, { 3000, 0 }, { 12000, 0 } }, 4 * start },
        // 16384 grows to the capacity (20000), too little for the wrapped part to follow the rest.
        { "to the capacity, wrapped", { { 16000, 15000 }, { 14000, 0 }, { 4000, 0 } }, 20000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RingAndModel r (20000);
        for (const auto& s : c.steps)
        {
            EXPECT_EQ (r.push (s.push), s.push);
            EXPECT_EQ (r.pop (s.pop), s.pop);
            r.expectSame();
        }
        EXPECT_EQ (r.ring.workingSize(), c.workingSize);

        // Filled to the capacity exactly, then emptied in order, across the ends.
        const auto room = 20000 - r.model.size();
        EXPECT_EQ (r.push (room + 10), room);
        EXPECT_EQ (r.push (1), 0u);
        r.expectSame();
        EXPECT_EQ (r.ring.workingSize(), 20000u);
        for (size_t i = 0; i < 3; ++i)
        {
            r.pop (7777);
            r.push (5000);
            r.expectSame();
        }
        r.pop (20000);
        r.expectSame();
    }
}

// Taking back the newest values and the watcher's fill work across the working size's end.
TEST (GrowingRingTest, RetractsTheNewestAcrossTheEnd)
{
    RingAndModel r (10000);
    r.push (4000);
    r.pop (4000);
    r.push (200); // 96 before the end, 104 after it
    EXPECT_EQ (r.ring.retract (150), 150u);
    r.model.resize (50);
    r.expectSame();
    EXPECT_EQ (r.ring.retract (99), 50u);
    r.model.clear();
    r.expectSame();
    EXPECT_EQ (r.ring.workingSize(), GrowingRing<int>::initialWorkingSize);
}

// The places start on a cache line for both kinds of value the audio thread keeps in these
// rings, and stay where they are through growing, wrapping and emptying: the first place after
// a reset is the first place the ring began with.
TEST (GrowingRingTest, PlacesStartOnACacheLineAndStayThere)
{
    const auto check = [] (auto& ring) {
        auto* const first = ring.writeRuns (1).first;
        EXPECT_EQ (reinterpret_cast<uintptr_t> (first) % RingStorage<int>::alignment, 0u);
        using Value = std::remove_pointer_t<std::remove_const_t<decltype (first)>>;
        std::vector<Value> values (12000), out (12000);
        std::iota (values.begin(), values.end(), Value (1));
        ring.push (values.data(), 3000);
        ring.pop (out.data(), 3000);
        ring.push (values.data(), 2000);         // wraps at the end of the first working size
        ring.push (values.data() + 2000, 10000); // grows twice, wrapped
        EXPECT_EQ (ring.workingSize(), 4 * GrowingRing<int>::initialWorkingSize);
        EXPECT_EQ (ring.pop (out.data(), 12000), 12000u);
        EXPECT_EQ (out, values);
        ring.reset();
        EXPECT_EQ (ring.writeRuns (1).first, first);
    };
    GrowingRing<double> returning (500000);
    GrowingRing<float> bypassLine (500000);
    check (returning);
    check (bypassLine);
}
