// The returned audio keeps the reported latency, to the sample, through transport stops and host
// stalls at short and long buffering delays, whichever way the server carries out the queue
// change that follows each stop: in its queue (the stand-in's default) or on the stream at once.
// A flood of returned audio costs about a second of wrong output at most, even at a long delay.
#include <gtest/gtest.h>

#include "helpers/HostAudioPriority.h"
#include "helpers/ScriptedPlayHead.h"
#include "helpers/ServerSession.h"
#include "helpers/SlowBuild.h"
#include "helpers/StallWatch.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tessivar::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** A Session streaming noise (a different noise on each channel) in real time against a stand-in
    server, block by block from the test's thread, which also runs the message loop. Everything
    played in and out is kept. */
struct NoiseStream : ServerSession
{
    NoiseStream (std::vector<std::string> serverArgs, UserSettings::DelaySize delay) : ServerSession (std::move (serverArgs))
    {
        processor.setPlayHead (&head);
        session.userSettings.setSetting ("delaySize", -1); // so that the choices below are changes
        session.setDelay (delay);
        session.userSettings.setSetting ("format", -1);
        session.setFormat (UserSettings::flac24at48k);
        session.setHostSettings (rate, block, 2, 2);
        session.reset (true);
    }

    ~NoiseStream() { processor.setPlayHead (nullptr); }

    /** Plays `ms` of blocks, paced by the clock: each block is due one block's time after the
        one before, and the message loop runs until then. `playing` is the transport. */
    void play (int ms, bool playing = true)
    {
        head.playing = playing;
        juce::AudioBuffer<float> buffer (2, block);
        const int blocks = (int) std::lround (rate * ms / 1000.0 / block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float v = playing ? noise (rng) : 0.0f;
                    buffer.setSample (ch, i, v);
                    in[ch].push_back (v);
                }
            session.processBlock (buffer, false);
            if (playing)
                head.position += block;
            for (int ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
            waitForNextBlock();
        }
    }

    /** The host holds its audio thread back for `ms`: no block comes, the rest runs on. */
    void stall (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
        due = juce::Time::getMillisecondCounterHiRes();
    }

    void waitForNextBlock()
    {
        due = std::max (due, juce::Time::getMillisecondCounterHiRes() - 50.0) + 1000.0 * block / rate;
        const double now = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (std::max (1, (int) (due - now)));
    }

    int pauses() const { return log.count (" audio pause"); }

    ScriptedPlayHead head { true };
    std::mt19937 rng { 5 };
    std::uniform_real_distribution<float> noise { -0.4f, 0.4f };
    std::vector<float> in[2], out[2];
    double due = juce::Time::getMillisecondCounterHiRes();
    HostAudioPriority priority; // the test's thread is the host's audio thread
};

/** The delay at which output[from, to) is the input, sample for sample (24-bit FLAC at equal
    rates comes back exact to its quantisation), searched from 0 to `maxLag`; -1 when no delay
    matches. Stretches of silence (the mute after a stop, silence a queue change put in the
    stream) are left out; at least half of the window must be heard. */
int exactDelay (const std::vector<float>& input, const std::vector<float>& output, int from, int to, int maxLag)
{
    constexpr float tolerance = 1.0e-5f;
    constexpr int probe = 24;
    int heard = 0;
    for (int i = from; i < to; ++i)
        heard += output[(size_t) i] != 0.0f ? 1 : 0;
    if (heard < (to - from) / 2)
        return -1; // mostly silent: it would match the silence the host played while stopped
    int start = from;
    while (start + probe < to && output[(size_t) start] == 0.0f)
        ++start;
    for (int lag = 0; lag <= std::min (maxLag, start); ++lag)
    {
        int j = 0;
        while (j < probe && std::abs (output[(size_t) (start + j)] - input[(size_t) (start + j - lag)]) <= tolerance)
            ++j;
        if (j < probe)
            continue;
        int matching = 0;
        for (int i = from; i < to; ++i)
            matching += output[(size_t) i] != 0.0f && std::abs (output[(size_t) i] - input[(size_t) (i - lag)]) <= tolerance ? 1 : 0;
        if (matching == heard)
            return lag;
    }
    return -1;
}

/** What the window holds against the input at `lag`: for the log of a failed match. */
std::string describeWindow (const std::vector<float>& input, const std::vector<float>& output, int from, int to, int lag)
{
    int matching = 0, silent = 0, firstMismatch = -1, lastMismatch = -1;
    for (int i = from; i < to; ++i)
    {
        const bool match = std::abs (output[(size_t) i] - input[(size_t) (i - lag)]) <= 1.0e-5f;
        matching += match ? 1 : 0;
        silent += output[(size_t) i] == 0.0f ? 1 : 0;
        if (! match)
        {
            firstMismatch = firstMismatch < 0 ? i - from : firstMismatch;
            lastMismatch = i - from;
        }
    }
    return std::to_string (matching) + " of " + std::to_string (to - from) + " samples match the latency, " + std::to_string (silent)
           + " silent, mismatches from " + std::to_string (firstMismatch) + " to " + std::to_string (lastMismatch);
}

struct Case
{
    UserSettings::DelaySize delay;
    int delayMs;
    bool atOnce; // the server carries out queue changes on the stream at once
    bool stalls; // host stalls of 300 ms instead of transport stops
};

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    const auto& c = info.param;
    return std::to_string (c.delayMs) + "ms_" + (c.atOnce ? "AtOnce" : "InQueue") + "_" + (c.stalls ? "HostStalls" : "PlayStop");
}

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.delayMs << " ms, " << (c.atOnce ? "queue changes at once" : "queue changes in the queue") << ", "
        << (c.stalls ? "host stalls" : "transport stops");
}

class DelayThroughStopsTest : public testing::TestWithParam<Case>
{
};
} // namespace

// After the playout starts, and after each of three events (a transport stop of 300 ms, or a
// host stall of 300 ms), each channel comes back delayed by exactly the reported latency once the
// output is heard again (it is muted for twice the buffering delay after each stop). A window that
// met a stop the test did not make (a busy machine holding the test's thread back) is measured
// again later; such a stop must not move the delay either.
TEST_P (DelayThroughStopsTest, EachChannelKeepsTheReportedLatency)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build is too slow to keep a real-time stream";
#endif
    const auto& c = GetParam();
    // A try that fails while the machine held back one of the threads the stream depends on (the
    // message thread, the Session's threads, the stand-in) is played again, saying so.
    judgeReplayingStalls (caseName ({ c, 0 }), 3, [&] {
        std::vector<std::string> args { "--session", "--modify-queue", c.atOnce ? "at-once" : "hold" };
        NoiseStream f (args, c.delay);
        ASSERT_TRUE (f.connect());
        const int latency = f.processor.getLatencySamples();
        ASSERT_EQ (latency, f.session.getSamplesToBuffer());

        const int mutedMs = 2 * c.delayMs;
        const int windowMs = 400;
        std::vector<int> measured[2];
        int unplannedStops = 0;

        // Measures both channels over the next window; a window that met an unplanned stop or a
        // muted stretch is played again, a few times at most.
        const auto measure = [&] (const char* when) {
            for (int attempt = 0; attempt < 4; ++attempt)
            {
                const int pausesBefore = f.pauses();
                const int from = (int) f.out[0].size();
                f.play (windowMs);
                const int to = (int) f.out[0].size();
                int lags[2];
                for (int ch = 0; ch < 2; ++ch)
                    lags[ch] = exactDelay (f.in[ch], f.out[ch], from, to, 3 * latency);
                if (f.pauses() != pausesBefore)
                {
                    ++unplannedStops;
                    std::cout << "[ stall ] the test's thread was held back during the window " << when << "; measured again" << std::endl;
                    f.play (mutedMs + 200);
                    continue;
                }
                const auto silent = [&] (int ch) {
                    return std::all_of (f.out[ch].begin() + from, f.out[ch].begin() + to, [] (float x) { return x == 0.0f; });
                };
                if (silent (0) && silent (1) && f.session.isTimerRunning (Session::muteTimer))
                {
                    // The mute after a stop ends by a timer of the message loop, which a busy
                    // machine can hold back past its twice the buffering delay: played on until it
                    // ends (a mute that never ends fails the measurement).
                    ++unplannedStops;
                    int waitedMs = 0;
                    for (; f.session.isTimerRunning (Session::muteTimer) && waitedMs < scaledMs (10000); waitedMs += 100)
                        f.play (100);
                    std::cout << "[ stall ] the mute after the stop was still on in the window " << when << " and for " << waitedMs
                              << " ms more; measured again" << std::endl;
                    continue;
                }
                const auto quietButRight = [&] (int ch) {
                    // Too little heard to measure, and all of that at the latency: a mute or an
                    // underflow that ended late in the window, not a moved delay.
                    if (lags[ch] >= 0)
                        return false;
                    for (int i = from; i < to; ++i)
                        if (f.out[ch][(size_t) i] != 0.0f && std::abs (f.out[ch][(size_t) i] - f.in[ch][(size_t) (i - latency)]) > 1.0e-5f)
                            return false;
                    return true;
                };
                if (quietButRight (0) || quietButRight (1))
                {
                    ++unplannedStops;
                    std::cout << "[ stall ] the window " << when << " was mostly silent, what was heard at the latency; measured again"
                              << std::endl;
                    continue;
                }
                for (int ch = 0; ch < 2; ++ch)
                {
                    measured[ch].push_back (lags[ch]);
                    if (lags[ch] < 0)
                        std::cout << "[ unmatched ] channel " << ch << " " << when << ": " << describeWindow (f.in[ch], f.out[ch], from, to, latency) << std::endl;
                }
                return;
            }
            ADD_FAILURE() << "every window " << when << " met a stall";
        };

        f.play (c.delayMs + 1500); // the playout starts and settles
        measure ("before any event");
        for (int event = 0; event < 3; ++event)
        {
            const int stopsBefore = f.log.count (" playback stop");
            if (c.stalls)
                f.stall (300);
            else
                f.play (300, false);
            f.play (mutedMs + 600);
            ASSERT_GT (f.log.count (" playback stop"), stopsBefore) << "the client took the event for a stop";
            measure (("after event " + std::to_string (event + 1)).c_str());
        }

        std::ostringstream text;
        for (int ch = 0; ch < 2; ++ch)
        {
            text << " channel " << ch << ":";
            for (int lag : measured[ch])
                text << " " << lag;
        }
        std::cout << "[ measured ] " << caseName ({ c, 0 }) << ", latency " << latency << ", delays after each event:" << text.str()
                  << " (unplanned stops " << unplannedStops << ")" << std::endl;

        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < measured[ch].size(); ++i)
                EXPECT_EQ (measured[ch][i], latency) << "channel " << ch << ", measurement " << i;
        EXPECT_EQ (f.log.countStartingWith (juce::String (" ") + SessionText::returnSurplusDropped), 0)
            << "no returned audio is taken for a surplus";
        EXPECT_EQ (f.session.getConnectionState(), (int) Session::connected);
        f.session.disconnect();
    });
}

INSTANTIATE_TEST_SUITE_P (Delays, DelayThroughStopsTest,
                          testing::Values (Case { UserSettings::delay150ms, 150, false, false }, Case { UserSettings::delay150ms, 150, true, false },
                                           Case { UserSettings::delay600ms, 600, false, false }, Case { UserSettings::delay600ms, 600, true, false },
                                           Case { UserSettings::delay1800ms, 1800, false, false }, Case { UserSettings::delay1800ms, 1800, true, false },
                                           Case { UserSettings::delay150ms, 150, false, true }, Case { UserSettings::delay150ms, 150, true, true },
                                           Case { UserSettings::delay600ms, 600, false, true }, Case { UserSettings::delay600ms, 600, true, true },
                                           Case { UserSettings::delay1800ms, 1800, false, true }, Case { UserSettings::delay1800ms, 1800, true, true }),
                          caseName);

// A server that sends every packet twice for three seconds, at a buffering delay of 1800 ms: the
// client drops the newest audio beyond the expected stream, so no more of the output than the
// flood lasted is wrong, and a second after the flood both channels are exactly at the reported
// latency again.
TEST (DelayThroughStopsTest, AFloodAtALongDelayCostsNoMoreThanItLasts)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build is too slow to keep a real-time stream";
#endif
    judgeReplayingStalls ("a flood at 1800 ms", 3, [] {
        // Late enough for the client to have learnt how much of the stream is usually on its way.
        NoiseStream f ({ "--session", "--fault", "flood@AUDIO:700" }, UserSettings::delay1800ms);
        ASSERT_TRUE (f.connect());
        const int latency = f.processor.getLatencySamples();

        // A look, not a wait: this thread is the host's audio thread, and a wait here would be a
        // late block.
        const auto flooded = [&] { return ! f.server.recordLinesWith ({ "\"type\":\"FAULT\"" }).empty(); };
        for (int waited = 0; waited < 30000 && ! flooded(); waited += 200)
            f.play (200);
        ASSERT_TRUE (flooded()) << "the server flooded";
        const int floodFrom = (int) f.out[0].size();
        const int pausesBefore = f.pauses();
        f.play (3000 + 1800 + 1000); // the flood, the delay it takes to be heard, and a second more
        const int floodTo = (int) f.out[0].size();
        const int from = floodTo;
        f.play (500);
        const int to = (int) f.out[0].size();

        // The test's thread is the host's audio thread: held back for three blocks, the client
        // rightly takes it for a stop, which mutes the output. Only a stall of the machine may
        // do that here, and such a try is played again.
        ASSERT_EQ (f.pauses(), pausesBefore) << "the client took the flood for a stop";

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            int wrong = 0;
            for (int i = floodFrom; i < floodTo; ++i)
                wrong += std::abs (f.out[ch][(size_t) i] - f.in[ch][(size_t) (i - latency)]) > 1.0e-5f ? 1 : 0;
            const int lag = exactDelay (f.in[ch], f.out[ch], from, to, 3 * latency);
            std::cout << "[ measured ] flood at 1800 ms, channel " << ch << ": " << wrong << " samples (" << wrong * 1000 / (int) rate
                      << " ms) not the input at the latency; delay afterwards " << lag << " (latency " << latency << ")" << std::endl;
            // The flood lasts 3 s: what plays of it is what came in before the client could tell
            // it from the stream, not the flood's length and never a buffering delay's worth.
            EXPECT_LE (wrong, (int) (1.0 * rate)) << "about a second of wrong output at most";
            EXPECT_EQ (lag, latency);
        }
        f.session.disconnect();
    });
}
