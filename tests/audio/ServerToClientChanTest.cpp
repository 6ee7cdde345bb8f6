// The return channel's sample work: what enters a return ring as audio, and the conversion to
// the output that stops at the first in-band record, with every kernel the machine has.
#include <gtest/gtest.h>

#include "audio/ServerToClientChan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
/** The rule, written plainly: finite samples limited to ±9999, anything else 0. */
double expectedSample (float v)
{
    if (! std::isfinite (v))
        return 0.0;
    return std::clamp ((double) v, -9999.0, 9999.0);
}

/** Runs `check` with each kernel level this machine has, widest first, then goes back to the
    machine's own. */
template <typename Check>
void forEachKernels (Check&& check)
{
    using Kernels = ServerToClientChan::Kernels;
    const auto widest = ServerToClientChan::machineKernels();
    for (const auto kernels : { Kernels::avx512, Kernels::avx2, Kernels::sse2, Kernels::plain })
    {
        if (kernels > widest)
            continue;
        SCOPED_TRACE ("kernels " + std::to_string ((int) kernels));
        ServerToClientChan::limitKernels (kernels);
        check();
    }
    ServerToClientChan::limitKernels (widest);
}
} // namespace

TEST (ServerToClientChanTest, SamplesEnterFiniteAndBelowTheRecordRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {
        0.0f,     -0.0f,   0.5f,    -1.0f,    9998.99f, 9999.0f,  -9999.0f,  9999.001f,
        -10000.0f, 20000.0f, 1e30f, -1e30f,   inf,      -inf,     std::nanf (""), -std::nanf (""),
        1e-40f,   -1e-40f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
    };

    // Every special value at every position of runs that do and do not fill whole groups, with
    // each kernel.
    forEachKernels ([&] {
        for (size_t count : { 1u, 3u, 4u, 5u, 8u, 19u, 20u })
            for (size_t at = 0; at < count; ++at)
                for (float special : specials)
                {
                    std::vector<float> in (count, 0.25f);
                    in[at] = special;
                    std::vector<double> out (count + 1, -1.0);
                    ServerToClientChan::widenSanitised (in.data(), count, out.data());
                    for (size_t i = 0; i < count; ++i)
                    {
                        const double expected = expectedSample (in[i]);
                        ASSERT_EQ (out[i], expected) << "value " << in[i] << " at " << i << " of " << count;
                        ASSERT_EQ (std::signbit (out[i]), std::signbit (expected)) << "value " << in[i];
                    }
                    ASSERT_EQ (out[count], -1.0) << "wrote past the run";
                }
    });
}

TEST (ServerToClientChanTest, ConversionStopsAtTheFirstRecord)
{
    constexpr size_t count = 37;
    struct Case
    {
        const char* name;
        size_t recordAt; // count: none
        double record;
    };
    const Case cases[] = {
        { "none", count, 0.0 },
        { "first", 0, 10000.0 },
        { "inside the first group", 5, 20003.0 },
        { "last of a group", 7, 10000.0 },
        { "first of a group", 8, 10042.0 },
        { "second group of sixteen", 21, 10000.0 },
        { "in the tail", 33, 20000.0 },
        { "last", count - 1, 19999.0 },
    };
    forEachKernels ([&] {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            std::vector<double> values (count);
            for (size_t i = 0; i < count; ++i)
                values[i] = (i % 2 == 0 ? 1.0 : -1.0) * (9999.0 - (double) i * 0.37);
            if (c.recordAt < count)
                values[c.recordAt] = c.record;
            std::vector<float> out (count, 123.0f);
            EXPECT_EQ (ServerToClientChan::copyAudioUntilRecord (values.data(), count, out.data()), c.recordAt);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ (out[i], i < c.recordAt ? (float) values[i] : 123.0f) << i;
        }
    });
}

// A surplus goes from the newest end of the ring: the audio already waiting in order stays and
// plays first, the records behind the cut are applied (oldest first), those before it stay, and
// the held count follows. Also across the ring's wrap.
TEST (ServerToClientChanTest, SurplusGoesFromTheNewestAudio)
{
    const struct
    {
        const char* name;
        int drop;
        std::vector<double> kept;       // what the ring holds afterwards
        std::vector<double> applied;    // the first values of the records applied
    } cases[] = {
        { "behind the record", 5, { 1, 2, 3, 10007, 0, 0.5, 4, 5, 6, 7, 8 }, {} },
        { "just after the record", 10, { 1, 2, 3, 10007, 0, 0.5 }, {} },
        { "across the record", 11, { 1, 2 }, { 10007 } },
        { "more than there is", 99, { 10001, 0, 0.25 }, { 10007 } },
    };
    // The ring's positions moved close to the end of its first working size, or (grown to it)
    // of its capacity.
    const size_t advances[] = { 0, GrowingRing<double>::initialWorkingSize - 6, (size_t) ServerToClientChan::ringCapacity - 6 };
    for (const auto advance : advances)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", advanced " + juce::String ((int) advance));
            ServerToClientChan chan (48000.0, 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
            chan.ring.pushFill (0.0, advance);
            chan.ring.skip (advance);
            const double head[] = { 10001, 0, 0.25 }; // only in the last case's ring
            if (c.drop == 99)
                chan.appendRecord (head, 3);
            const float audio[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
            chan.appendAudio (audio, 3);
            const double record[] = { 10007, 0, 0.5 };
            chan.appendRecord (record, 3);
            chan.appendAudio (audio + 3, 10);
            chan.moveIncoming();

            std::vector<double> applied;
            const int heldBefore = (int) chan.heldAudio();
            const int dropped = chan.dropNewestAudio (c.drop, [&] (const double* r) { applied.push_back (r[0]); });
            EXPECT_EQ (dropped, std::min (c.drop, heldBefore));
            EXPECT_EQ (chan.heldAudio(), heldBefore - dropped);
            std::vector<double> kept ((size_t) chan.ring.read_available());
            chan.ring.pop (kept.data(), kept.size());
            EXPECT_EQ (kept, c.kept);
            EXPECT_EQ (applied, c.applied);
        }
}

// The surplus watch against the two ways a server may carry out the queue change that follows a
// playback-stop correction: kept in its queue (the ring's share stays changed) or on the stream
// at once (the ring's share comes back). Neither is ever taken for a surplus, whichever way the
// correction went; a flood after the correction still is.
TEST (ServerToClientChanTest, SurplusWatchAllowsEitherReadingOfACorrection)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const int64_t margin = 12000;
    const struct
    {
        const char* name;
        int64_t usual;       // the balance a server keeps to (some of its answer in hand)
        int64_t correction;  // added to the ring (taken when negative)
        bool inQueue;        // else: at once
        int64_t flood;       // added to the balance two seconds after the correction
    } cases[] = {
        // A server can only take time from its queue that it holds: an added correction comes
        // with a balance at least as far below 0.
        { "taken, kept in the queue", -700, -13000, true, 0 },
        { "taken, sent at once", -700, -13000, false, 0 },
        { "added, kept in the queue", -15000, 13000, true, 0 },
        { "added, dropped at once", -15000, 13000, false, 0 },
        { "taken, sent at once, then a flood", -700, -13000, false, 20000 },
        { "added, kept in the queue, then a flood", -15000, 13000, true, 20000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReturnSurplusWatch watch;
        bool started = false;
        int64_t droppedTotal = 0;
        const auto run = [&] (int64_t balance, double seconds) {
            for (int b = 0; b < (int) (seconds * rate / block); ++b)
            {
                const auto drop = watch.judge (balance - droppedTotal, block, margin, rate, started);
                droppedTotal += drop;
            }
        };
        const int64_t usual = c.usual;
        run (usual, 4.0);
        ASSERT_EQ (droppedTotal, 0);
        watch.allowCorrection (c.correction);
        // The ring right after the correction, then the stream's answer to the queue change.
        run (usual + c.correction, 0.1);
        const int64_t settled = c.inQueue ? usual + c.correction : usual;
        run (settled, 2.0);
        EXPECT_EQ (droppedTotal, 0) << "returned audio taken for a surplus";
        run (settled + c.flood, 4.0);
        EXPECT_EQ (droppedTotal, c.flood) << "the flood, all of it and no more";
    }
}

// Whatever the two threads add, in whatever order, plays in the order it was added: what the
// thread "Session" appended plays straight from `incoming` (never copied into the ring), and the
// audio thread's own additions (loop-back, zeros) and drops come after everything appended
// before them.
TEST (ServerToClientChanTest, PlaysInTheOrderAddedAndSessionAudioOnlyOnce)
{
    using Chan = ServerToClientChan;
    struct Step
    {
        enum Kind
        {
            session,  // appendAudio of `values` (audio) or appendRecord (a record)
            loopback, // appendLoopback of `values`
            zeros,    // pushZeros of `count`
            drop,     // dropNewestAudio of `count`
            play,     // plays `count` output samples
        } kind;
        std::vector<double> values = {};
        int count = 0;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<double> played; // audio, then (after -1) the first values of the records applied
        bool ringUsed;
    } cases[] = {
        { "session only", { { Step::session, { 1, 2 } }, { Step::session, { 10007, 0, 0.5 } }, { Step::session, { 3 } }, { Step::play, {}, 2 }, { Step::session, { 4 } } }, { 1, 2, 3, 4, -1, 10007 }, false },
        { "loop-back after session audio", { { Step::session, { 1, 2 } }, { Step::loopback, { 3, 4 } }, { Step::session, { 5 } } }, { 1, 2, 3, 4, 5, -1 }, true },
        { "zeros after a record", { { Step::session, { 1 } }, { Step::session, { 20003, 0.5, 0.5, 0, 0 } }, { Step::zeros, {}, 2 }, { Step::session, { 2 } } }, { 1, 0, 0, 2, -1, 20003 }, true },
        { "session audio after the ring", { { Step::loopback, { 1, 2 } }, { Step::play, {}, 1 }, { Step::session, { 3, 4 } }, { Step::loopback, { 5 } } }, { 1, 2, 3, 4, 5, -1 }, true },
        { "the newest dropped", { { Step::session, { 1, 2, 3 } }, { Step::play, {}, 1 }, { Step::session, { 4, 5 } }, { Step::drop, {}, 2 }, { Step::session, { 6 } } }, { 1, 2, 3, 6, -1 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chan chan (48000.0, 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
        std::vector<double> audio, records;
        bool ringUsed = false;
        const auto play = [&] (int count) {
            ringUsed = ringUsed || chan.ring.read_available() > 0;
            std::vector<float> out ((size_t) count);
            const int played = chan.playInto (out.data(), count, [&] (const double* record) { records.push_back (record[0]); });
            audio.insert (audio.end(), out.begin(), out.begin() + played);
        };
        for (const auto& step : c.steps)
        {
            const std::vector<float> narrow (step.values.begin(), step.values.end());
            switch (step.kind)
            {
                case Step::session:
                    if (step.values[0] >= Chan::unitRecord)
                        ASSERT_TRUE (chan.appendRecord (step.values.data(), (int) step.values.size()));
                    else
                        chan.appendAudio (narrow.data(), (int) narrow.size());
                    break;
                case Step::loopback: chan.appendLoopback (narrow.data(), (int) narrow.size()); break;
                case Step::zeros: chan.pushZeros (step.count); break;
                case Step::drop: EXPECT_EQ (chan.dropNewestAudio (step.count, [] (const double*) {}), step.count); break;
                case Step::play: play (step.count); break;
            }
            ringUsed = ringUsed || chan.ring.read_available() > 0;
        }
        play (100);
        EXPECT_EQ (chan.heldAudio(), 0);
        audio.push_back (-1);
        audio.insert (audio.end(), records.begin(), records.end());
        EXPECT_EQ (audio, c.played);
        EXPECT_EQ (ringUsed, c.ringUsed);
    }
}
