// The live stream against the stand-in audio server when the server fails: the host's audio
// keeps running through every fault, the loss is reported once, and the client can connect
// again.
#include <gtest/gtest.h>

#include "helpers/BusyCores.h"
#include "helpers/CodecSignals.h"
#include "helpers/HostAudioPriority.h"
#include "helpers/ScriptedPlayHead.h"
#include "helpers/LargeReplies.h"
#include "helpers/LoopbackListener.h"
#include "helpers/PacedAudioThread.h"
#include "helpers/ServerSession.h"
#include "helpers/StallWatch.h"
#include "helpers/ThreadStall.h"
#include "protocol/Framing.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <csignal>
#include <cmath>
#include <iostream>
#include <optional>
#include <random>
#include <vector>

using namespace tessivar::test;

namespace
{
const double slowestBlockBoundMs = PacedAudioThread::slowestBlockBoundMs();

/** A Session streaming a sine at 48 kHz stereo, in blocks of 512 unless asked otherwise, paced in real time by the
    test's message loop (which also delivers the broadcasts), against a stand-in server. */
struct StreamingSession : ServerSession
{
    const int block;
    static constexpr double rate = 48000.0;

    explicit StreamingSession (std::vector<std::string> serverArgs, int blockSize = 512,
                               UserSettings::DelaySize delay = UserSettings::delay150ms)
        : ServerSession (std::move (serverArgs)), block (blockSize)
    {
        processor.setPlayHead (&head);
        session.userSettings.setSetting ("delaySize", -1); // so that the choices below are changes
        session.setDelay (delay);
        session.userSettings.setSetting ("format", -1);
        session.setFormat (UserSettings::flac24at48k);
        session.setHostSettings (rate, block, 2, 2);
        session.reset (true);
    }

    ~StreamingSession() { processor.setPlayHead (nullptr); }

    /** Plays `ms` of the sine block by block; times the blocks and records the output's level
        and peak. */
    void play (int ms)
    {
        juce::AudioBuffer<float> buffer (2, block);
        const auto blocks = (int) (rate * ms / 1000.0 / block);
        outputEnergy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.02f * (float) (head.position + i)));

            const auto waitedBefore = runQueueWaitMs();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            session.processBlock (buffer, false);
            blockTimes.add (juce::Time::getMillisecondCounterHiRes() - start, runQueueWaitMs() - waitedBefore);
            head.position += block;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float v = buffer.getSample (ch, i);
                    allFinite = allFinite && std::isfinite (v);
                    outputEnergy += (double) v * v;
                    outputPeak = std::max (outputPeak, std::abs (v));
                }
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (1000.0 * block / rate));
        }
    }

    /** Plays `ms` more of `music`, the same on both channels so that channels out of line show,
        block by block from where the last call ended (never past its end); keeps the input and
        each channel's output. */
    void playMusic (const std::vector<float>& music, int ms)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < (int) (rate * ms / 1000.0 / block) && in.size() + (size_t) block <= music.size(); ++b)
        {
            const float* source = music.data() + in.size();
            buffer.copyFrom (0, 0, source, block);
            buffer.copyFrom (1, 0, source, block);
            in.insert (in.end(), source, source + block);
            session.processBlock (buffer, false);
            head.position += block;
            for (int ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (1000.0 * block / rate));
        }
    }

    /** Plays `music` until the server's record shows its fault, for 15 s at most; true once it
        has. Only looks at the record between blocks: this thread is the host's audio thread. */
    bool playMusicUntilTheFault (const std::vector<float>& music)
    {
        const auto faulted = [this] { return ! server.recordLinesWith ({ "\"type\":\"FAULT\"" }).empty(); };
        for (int waited = 0; waited < 15000 && ! faulted(); waited += 300)
            playMusic (music, 300);
        return faulted();
    }

    std::vector<float> in, out[2]; // what playMusic gave and got back

    ScriptedPlayHead head { true }; // always playing, from where the test has got to
    /** The slowest block, in real time and without the time the machine held the test's
        thread back: the bound judges the second, and a stall past it is said in the output. */
    CallTimes blockTimes;
    double slowestBlockMs() const
    {
        blockTimes.sayIfStalled (slowestBlockBoundMs, "the host's audio thread");
        return blockTimes.slowestOwnMs;
    }
    double outputEnergy = 0.0;
    float outputPeak = 0.0f;
    bool allFinite = true;
    HostAudioPriority priority; // the test's thread plays the host's audio thread where it plays
};
} // namespace

// A grant naming twenty thousand units and a thousand chains arrives while the audio streams:
// the thread "Session" handles it well within the buffering delay, so the returning stream
// never runs dry and the host hears no underflow.
TEST (StreamFaultTest, AHugeGrantMidStreamLeavesTheAudioPlaying)
{
    judgeReplayingStalls ("a huge grant", 3, [] {
        StreamingSession f ({ "--session" });
        f.session.setDelay (UserSettings::delay1000ms);
        f.session.reset (true);
        ASSERT_TRUE (f.connect());
        f.play (3000);
        ASSERT_EQ (SessionTestAccess::playoutState (f.session), 2) << "the server's stream plays";
        ASSERT_EQ (f.broadcasts.count (SessionText::serverConnected), 1);
        const int underflows = f.broadcasts.count (SessionText::clientUnderflow);

        SessionTestAccess::receive (f.session, grantWith (20000, 1000));
        for (int waited = 0; waited < 10000 && f.broadcasts.count (SessionText::serverConnected) < 2; waited += 100)
            f.play (100);
        f.play (500);

        EXPECT_EQ (f.broadcasts.count (SessionText::serverConnected), 2);
        EXPECT_EQ (f.session.getEquipList().size(), 20000u);
#ifndef TESSIVAR_TEST_SANITIZED
        // A sanitizer build reads so large a reply too slowly for the return stream to keep up.
        EXPECT_EQ (f.broadcasts.count (SessionText::clientUnderflow), underflows);
#else
    (void) underflows;
#endif
        EXPECT_LT (f.slowestBlockMs(), slowestBlockBoundMs);
        f.session.disconnect();
    });
}

TEST (StreamFaultTest, ServerKilledMidStreamIsReportedOnceAndTheAudioGoesOn)
{
    judgeReplayingStalls ("a killed server", 3, [] {
        StreamingSession f ({ "--session" });
        ASSERT_TRUE (f.connect());
        f.play (600);
        ASSERT_FALSE (f.server.waitForRecord ({ "\"dir\":\"in\"", "\"type\":\"AUDIO\"" }).empty()) << "the stream is running";

        ASSERT_EQ (::kill (f.server.getPid(), SIGKILL), 0);
        f.play (1500);
        // A slow build (sanitizers, a loaded machine) takes longer to handle the loss; the audio
        // keeps flowing meanwhile, and comes back looped once the path has been rebuilt.
        for (int waited = 0; waited < 10000 && f.broadcasts.count (SessionText::serverDisconnected) == 0; waited += 300)
            f.play (300);
        if (f.broadcasts.count (SessionText::serverDisconnected) > 0)
            f.play (600);

        EXPECT_EQ (f.broadcasts.count (SessionText::serverDisconnected), 1) << "the loss is reported once";
        EXPECT_EQ (f.session.getConnectionState(), (int) Session::notConnected);
        EXPECT_TRUE (f.allFinite);
        EXPECT_LT (f.slowestBlockMs(), slowestBlockBoundMs) << "the audio thread never waits for the dead connection";
        EXPECT_GT (f.outputEnergy, 1.0) << "the host's audio comes back looped";

        // A new server: the same Session connects and streams again.
        AudioServerProcess second ({ "--session" });
        ASSERT_TRUE (f.session.connectToSocket ("127.0.0.1", second.getPort(), 3000));
        ASSERT_TRUE (pumpUntil ([&] { return f.session.getConnectionState() == Session::connected; }));
        // Audio reaches the new server once its codec is confirmed and the playout has started; a
        // slow build (sanitizers) needs more blocks for that than a fast one.
        bool audioArrived = false;
        for (int waited = 0; ! audioArrived && waited < 15000; waited += 300)
        {
            f.play (300);
            audioArrived = ! second.waitForRecord ({ "\"dir\":\"in\"", "\"type\":\"AUDIO\"" }, 1,
                                                   std::chrono::milliseconds (50))
                                 .empty();
        }
        EXPECT_TRUE (audioArrived);
        EXPECT_EQ (f.broadcasts.count (SessionText::serverDisconnected), 1);
        f.session.disconnect();
    });
}

// Faults of the server's stream while audio flows: each ends the connection once (or is
// ignored, and the stream goes on), and the audio block neither stalls nor plays what is not a
// number or louder than the input.
TEST (StreamFaultTest, BadServerStreamsNeverStallTheAudio)
{
    struct Case
    {
        const char* fault;
        bool dropsConnection;
        const char* serverRecord = nullptr; // what the server records when it has done the fault
    };
    const Case cases[] = {
        // An unknown message id ends the connection; a payload that does not parse is skipped.
        { "garbage@AUDIO:20", true },        { "bad-magic@AUDIO:20", true },    { "close-mid-frame@AUDIO:20", true },
        { "unknown-type@AUDIO:20", true },   { "bad-protobuf@AUDIO:20", false },
        { "corrupt-audio@AUDIO:20", false },  { "bad-channel@AUDIO:20", false },  { "nan-meter@AUDIO:20", false },
        { "inf-queue@AUDIO:20", false },      { "nan-status@AUDIO:20", false },   { "bad-indicator@AUDIO:20", false },
        // A loud tone sent after the playout has started but before the codec is confirmed.
        { "audio-before-codec", false, "\"unconfirmed_audio\":" },
    };
    for (const auto& c : cases)
        judgeReplayingStalls (c.fault, 3, [&] {
            StreamingSession f ({ "--session", "--fault", c.fault });
            ASSERT_TRUE (f.connect());
            // Audio keeps flowing while the dropped connection is handled.
            f.play (900);
            for (int waited = 0; c.dropsConnection && waited < 5000 && f.session.getConnectionState() != Session::notConnected;
                 waited += 300)
                f.play (300);
            // The broadcast reaches its listeners through the message loop.
            if (c.dropsConnection)
                pumpUntil ([&] { return f.broadcasts.count (SessionText::serverDisconnected) > 0; });

            EXPECT_TRUE (f.allFinite);
            EXPECT_LT (f.slowestBlockMs(), slowestBlockBoundMs);
            if (c.serverRecord != nullptr)
            {
                // The server acts once the client's playout has started, which a slow build reaches late.
                for (int tries = 0; tries < 40 && f.server.waitForRecord ({ c.serverRecord }, 1, std::chrono::milliseconds (10)).empty();
                     ++tries)
                    f.play (300);
            }
            if (! c.dropsConnection)
            {
                EXPECT_LT (f.log.lines().size(), 150u) << "what the client drops is not logged frame by frame";
                // A 0.25 sine on both channels: 900 for 300 ms of the returned stream. A slow build
                // (sanitizers) may take a few tries to keep up.
                for (int tries = 0; tries < 10 * PacedAudioThread::slowdown() && (tries == 0 || f.outputEnergy <= 450.0); ++tries)
                    f.play (300);
                EXPECT_GT (f.outputEnergy, 450.0) << "the stream goes on";
            }
            if (c.serverRecord != nullptr)
            {
                EXPECT_FALSE (f.server.waitForRecord ({ c.serverRecord }, 1, std::chrono::milliseconds (1000)).empty());
            }
            EXPECT_LT (f.outputPeak, 0.3f) << "the input's sine peaks at 0.25";
            EXPECT_EQ (f.broadcasts.count (SessionText::serverDisconnected), c.dropsConnection ? 1 : 0);
            EXPECT_EQ (f.session.getConnectionState() == Session::connected, ! c.dropsConnection);
            f.session.disconnect();
        });
}

// An audio server that stops reading while the client streams: the client's writes block once
// the socket buffers are full. With a short watchdog the stuck write is cut off and the loss is
// reported once; without it, destroying the Session ends the stuck write at once. Either way
// the host's audio blocks never wait for the connection.
TEST (StreamFaultTest, ServerThatStopsReadingNeverHangsTheClient)
{
    const struct
    {
        const char* name;
        int watchdogMs;
        bool destroyWhileStuck;
    } cases[] = {
        { "watchdog cuts the write off", 300, false },
        { "destroyed during the stuck write", Sender::defaultWatchdogMs, true },
    };

    for (const auto& c : cases)
        judgeReplayingStalls (c.name, 3, [&] {
            std::optional<StreamingSession> f;
            f.emplace (std::vector<std::string> { "--session" }); // its stand-in stays idle here
            SessionTestAccess::setSenderWatchdogMs (f->session, c.watchdogMs);

            // The peer grants the connection and from then on never reads.
            LoopbackListener listener;
            listener.setReceiveBufferSize (4096);
            ASSERT_TRUE (f->session.connectToSocket ("127.0.0.1", listener.port(), 2000));
            auto peer = listener.accept (2000);
            ASSERT_TRUE (peer.isOpen());
            SessionTestAccess::setSendBufferSize (f->session, 4096);
            ClientAudio::msg_base grant;
            grant.set_msg_type (ClientAudio::msg_base::CONN_RSP);
            grant.mutable_conn_rsp()->set_granted (true);
            const auto frame = Framing::frameMessage (grant);
            ASSERT_TRUE (peer.sendAll (std::string (static_cast<const char*> (frame.getData()), frame.getSize())));
            ASSERT_TRUE (pumpUntil ([&] { return f->session.getConnectionState() == Session::connected; }));

            // Stream until the Sender is stuck: its queue no longer drains.
            const auto stuck = [&] {
                const auto sender = f->session.getSender();
                return sender != nullptr && sender->getQueueSize() > 20;
            };
            for (int waited = 0; ! stuck() && waited < 5000; waited += 100)
                f->play (100);
            ASSERT_TRUE (stuck() || f->broadcasts.count (SessionText::serverDisconnected) > 0)
                << "the client's writes never blocked";

            if (c.destroyWhileStuck)
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                f.reset();
                EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0 * slowBuild()) << "the Session went promptly";
                return;
            }

            // Audio keeps going while the watchdog ends the write and the loss is handled (which
            // takes a sanitizer build on a busy machine several seconds).
            for (int waited = 0; waited < 15000 && f->session.getSender() != nullptr; waited += 100)
                f->play (100);
            pumpUntil ([&] { return f->broadcasts.count (SessionText::serverDisconnected) > 0; });
            f->play (300); // room for a second report, which must not come

            EXPECT_TRUE (f->log.contains (":0 send, timeout"));
            EXPECT_EQ (f->broadcasts.count (SessionText::serverDisconnected), 1);
            EXPECT_EQ (f->session.getConnectionState(), (int) Session::notConnected);
            EXPECT_EQ (f->session.getSender(), nullptr);
            EXPECT_TRUE (f->allFinite);
            EXPECT_LT (f->slowestBlockMs(), slowestBlockBoundMs) << "the audio thread never waits for the stuck write";

            const auto start = juce::Time::getMillisecondCounterHiRes();
            f.reset();
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0 * slowBuild()) << "the Session went promptly";
        });
}

namespace
{
/** The delay (near `expected`, within `range`) at which `output` best matches `input`, channel 0. */
int delayByCorrelation (const std::vector<float>& input, const std::vector<float>& output, int expected, int range)
{
    int best = -1;
    double bestScore = 0.0;
    const int from = expected + range, to = (int) std::min (input.size(), output.size());
    for (int d = std::max (0, expected - range); d <= expected + range; ++d)
    {
        double dot = 0.0;
        for (int i = from; i < to; ++i)
            dot += (double) output[(size_t) i] * input[(size_t) (i - d)];
        if (dot > bestScore)
        {
            bestScore = dot;
            best = d;
        }
    }
    return best;
}
} // namespace

// Stopping and starting the transport while connected never moves the returned audio: every
// take comes back delayed by the same, reported, number of samples, whether the server answers
// at once or holds its output until the playout starts.
TEST (StreamFaultTest, PlayStopCyclesKeepTheDelay)
{
    for (const bool hold : { false, true })
        judgeReplayingStalls (hold ? "holding server" : "answering server", 3, [&] {
            StreamingSession f (hold ? std::vector<std::string> { "--session", "--hold-until-start" }
                                     : std::vector<std::string> { "--session" });
            ASSERT_TRUE (f.connect());
            const int latency = f.processor.getLatencySamples();
            ASSERT_GT (latency, 0);

            std::mt19937 rng (7);
            std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
            // A take during which the machine held the test's thread back long enough for the pause
            // detector (three blocks) is one the client rightly took for a stop; it is played again.
            const auto pauses = [&] { return f.log.count (" audio pause"); };
            std::vector<int> delays;
            int voidTakes = 0;
            int pausesBefore = pauses(); // from the start of the stop before the take
            for (int cycle = 0; delays.size() < 5 && voidTakes < 5; ++cycle)
            {
                SCOPED_TRACE (cycle);
                f.head.playing = true;
                std::vector<float> in, out;
                juce::AudioBuffer<float> buffer (2, f.block);
                for (int b = 0; b < 90; ++b) // about a second
                {
                    for (int i = 0; i < f.block; ++i)
                    {
                        const float v = dist (rng);
                        buffer.setSample (0, i, v);
                        buffer.setSample (1, i, v);
                        in.push_back (v);
                    }
                    f.session.processBlock (buffer, false);
                    f.head.position += f.block;
                    out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + f.block);
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                }
                if (pauses() == pausesBefore)
                    delays.push_back (delayByCorrelation (in, out, latency, 1500));
                else
                    ++voidTakes;
                pausesBefore = pauses();

                // stopped: the host keeps calling with silence
                f.head.playing = false;
                buffer.clear();
                for (int b = 0; b < 30; ++b)
                {
                    f.session.processBlock (buffer, false);
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
                }
            }
#ifdef TESSIVAR_TEST_SANITIZED
            // A sanitizer build runs slowly enough that most takes meet a held-back thread; the takes
            // that were measured are still held to the latency.
            if (delays.size() < 5u)
                std::cout << "[ note ] " << voidTakes << " takes met a held-back test thread" << std::endl;
#else
    EXPECT_EQ (delays.size(), 5u) << voidTakes << " takes met a held-back test thread";
#endif
            for (size_t i = 0; i < delays.size(); ++i)
                EXPECT_EQ (delays[i], latency) << "take " << i;
            f.session.disconnect();
        });
}

namespace
{
/** The lag (within `range` of `expected`) at which output[from, to) best matches the input, by
    normalised correlation: every fourth lag, then every lag around the best. */
[[maybe_unused]] int lagByCorrelation (const std::vector<float>& input, const std::vector<float>& output, int expected, int range, int from, int to)
{
    // Only where both the output sample and the input it is matched with exist.
    const auto similarity = [&] (int d) {
        double dot = 0.0, energy = 0.0;
        const int first = std::max (from, d), last = std::min ({ to, (int) output.size(), (int) input.size() + d });
        for (int i = first; i < last; ++i)
        {
            dot += (double) output[(size_t) i] * input[(size_t) (i - d)];
            energy += (double) input[(size_t) (i - d)] * input[(size_t) (i - d)];
        }
        return dot / std::sqrt (std::max (energy, 1e-12));
    };
    const auto search = [&] (int low, int high, int stride) {
        int best = low;
        double bestScore = -1e300;
        for (int d = low; d <= high; d += stride)
            if (const double score = similarity (d); score > bestScore)
            {
                bestScore = score;
                best = d;
            }
        return best;
    };
    const int coarse = search (std::max (0, expected - range), expected + range, 4);
    return search (std::max (0, coarse - 4), coarse + 4, 1);
}

/** The correlation coefficient of output[from, to) with the input `lag` samples earlier: near 1
    where the output is the input delayed by that much. */
[[maybe_unused]] double matchAt (const std::vector<float>& input, const std::vector<float>& output, int lag, int from, int to)
{
    double dot = 0.0, in = 0.0, out = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double x = input[(size_t) (i - lag)], y = output[(size_t) i];
        dot += x * y;
        in += x * x;
        out += y * y;
    }
    return dot / std::sqrt (std::max (in * out, 1e-24));
}
} // namespace

// A server whose stream runs ahead of the input it was given (oversized FLAC packets, a corrupt
// Opus stream, a flood of audio for three seconds), against the stand-in that answers at once:
// the client goes on, logs once per channel that ran ahead, and a second after the fault the
// channels that ran ahead are back near the reported latency, the others exactly at it.
TEST (StreamFaultTest, ReturnStreamThatRunsAheadComesBackToTheLatency)
{
    const struct
    {
        const char* fault;
        UserSettings::Format format;
        int faultMs;       // how long the fault lasts once the server has started it
        int channelsAhead; // the channels it puts ahead of their input
    } cases[] = {
        { "oversized-flac@AUDIO:300", UserSettings::flac24at48k, 0, 1 },
        { "corrupt-opus@AUDIO:300", UserSettings::opus128k, 0, 1 },
        { "flood@AUDIO:300", UserSettings::flac24at48k, 3000, 2 },
    };
    for (const auto& c : cases)
        judgeReplayingStalls (c.fault, 3, [&] {
            StreamingSession f ({ "--session", "--fault", c.fault });
            f.session.setFormat (c.format);
            ASSERT_TRUE (f.connect());
            const int latency = f.processor.getLatencySamples();
            ASSERT_EQ (latency, f.session.getSamplesToBuffer());

            const auto music = makeMusicLikeSignal ((int) (StreamingSession::rate * 30.0), StreamingSession::rate, 11);
            ASSERT_TRUE (f.playMusicUntilTheFault (music)) << "the server did its fault";
            f.playMusic (music, c.faultMs + 1000);

            // The second after that, channel by channel: each is back at the latency (FLAC exactly,
            // Opus within a sample), so the two are aligned again. A machine that held the test's
            // thread back long enough for the client to take it for a stop moves the stream by what
            // the stop correction does; then a channel that ran ahead is held to the margin only
            // (before, a fault left it seconds late), and its delay is printed.
#ifndef TESSIVAR_TEST_SANITIZED // too slow there to keep a real-time stream: only "the client goes on" is checked
            const int from = (int) f.in.size();
            f.playMusic (music, 1000);
            const int to = (int) f.in.size();
            const int margin = (int) (StreamingSession::rate * 0.25);
            int lags[2] {};
            for (int ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE (ch);
                lags[ch] = lagByCorrelation (f.in, f.out[ch], latency, 2 * margin, from, to);
                EXPECT_GT (matchAt (f.in, f.out[ch], lags[ch], from, to), 0.5) << "the output is the input, delayed (muted a while after a stall)";
                const bool ranAhead = ch < c.channelsAhead;
                if (ranAhead && f.log.count (" audio pause") > 0)
                    EXPECT_LE (std::abs (lags[ch] - latency), margin);
                else if (c.format == UserSettings::flac24at48k)
                    EXPECT_EQ (lags[ch], latency);
                else
                    EXPECT_NEAR (lags[ch], latency, 1);
            }
            std::cout << "[ measured ] " << c.fault << ": latency " << latency << ", delay of channel 0 " << lags[0]
                      << ", of channel 1 " << lags[1] << " (host stalls taken for stops: " << f.log.count (" audio pause") << ")"
                      << std::endl;
            EXPECT_EQ (f.log.countStartingWith (juce::String (" ") + SessionText::returnBeyondInputDropped), c.channelsAhead)
                << "each channel that ran ahead tells its fault once";
#endif
            EXPECT_EQ (f.session.getConnectionState(), (int) Session::connected);
            EXPECT_TRUE (f.allFinite);
            f.session.disconnect();
        });
}

// Hiccups of the host's block calls while the stream runs, each long enough for the pause
// detector to take it as a stop: the correction at each stop keeps the return rings' share of
// the buffering, and once the stream has settled no block runs dry.
TEST (StreamFaultTest, StreamRecoversFromHostStalls)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "real-time margins do not hold in a sanitizer build";
#endif
    judgeReplayingStalls ("host stalls", 3, [] {
        StreamingSession f ({ "--session", "--hold-until-start" }, 1024);
        ASSERT_TRUE (f.connect());
        f.play (2000);
        for (int stall = 0; stall < 6; ++stall)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            f.play (800);
        }
        const auto lines = f.log.lines();
        ASSERT_TRUE (std::any_of (lines.begin(), lines.end(), [] (const std::string& l) { return l.find ("audio pause") != std::string::npos; }))
            << "the stalls were taken as stops";
        f.play (1500); // room to settle
        const int settled = f.broadcasts.count (SessionText::clientUnderflow);
        f.play (2000);
        // A shrinking margin runs dry block after block (about 90 underflows in these two seconds);
        // a machine busy with other work can starve the stand-in server for a moment, once.
        EXPECT_LE (f.broadcasts.count (SessionText::clientUnderflow) - settled, 1) << "no block runs dry once settled";
        EXPECT_TRUE (f.allFinite);
        f.session.disconnect();
    });
}

// A server that sends, among its echo, audio that no input asked for (broken packets, a packet
// of the other codec, a stream header, oversized frames of full-range noise, full-scale square
// waves at three depths and at another rate), on a machine busy on every core: none of it is
// heard. Every output sample is the input one latency earlier, or silence, and both channels
// end exactly at the latency.
class BeyondStreamTest : public ::testing::TestWithParam<std::pair<const char*, UserSettings::DelaySize>>
{
};

TEST_P (BeyondStreamTest, AudioThatAnswersNoInputIsNeverHeard)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "real-time margins do not hold in a sanitizer build";
#endif
    const BusyCores busy; // every core, below the test's own priority
    StreamingSession f ({ "--session", "--fault", "beyond-stream@AUDIO:300" }, 512, GetParam().second);
    ASSERT_TRUE (f.connect());
    const int latency = f.processor.getLatencySamples();
    ASSERT_EQ (latency, f.session.getSamplesToBuffer());

    const auto music = makeMusicLikeSignal ((int) (StreamingSession::rate * 40.0), StreamingSession::rate, 7);
    ASSERT_TRUE (f.playMusicUntilTheFault (music)) << "the server did its fault";
    f.playMusic (music, latency * 1000 / (int) StreamingSession::rate + 3000);

    // Sample by sample: the input one latency earlier (24-bit FLAC carries it to within a step),
    // or silence.
    const auto& in = f.in;
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto& out = f.out[ch];
        int heard = 0, silent = 0, firstHeard = -1, silentRun = 0, longestSilence = 0;
        float loudest = 0.0f;
        for (size_t i = (size_t) latency; i < out.size(); ++i)
        {
            const float expected = in[i - (size_t) latency];
            silentRun = out[i] == 0.0f && expected != 0.0f ? silentRun + 1 : 0;
            longestSilence = std::max (longestSilence, silentRun);
            if (out[i] == 0.0f)
                ++silent;
            else if (std::abs (out[i] - expected) > 1.0e-5f)
            {
                if (firstHeard < 0)
                    firstHeard = (int) i;
                ++heard;
                loudest = std::max (loudest, std::abs (out[i]));
            }
        }
        std::cout << "[ measured ] channel " << ch << ": " << heard << " samples that are not the input (loudest " << loudest
                  << ", first at " << firstHeard << "), " << silent << " silent, the longest silence " << longestSilence
                  << std::endl;
        EXPECT_EQ (heard, 0) << "audio that answers no input was heard";
        // A silence longer than a stray zero in the music is one the log explains.
        const auto told = [&f] (const std::string& text) {
            const auto lines = f.log.lines();
            return std::any_of (lines.begin(), lines.end(), [&text] (const std::string& l) { return l.find (text) != std::string::npos; });
        };
        const auto chan = std::to_string (ch) + ",";
        if (longestSilence > 32)
        {
            EXPECT_TRUE (told (SessionText::returnBeyondInputDropped + chan) || told (SessionText::clientUnderflowOver)
                         || told (SessionText::returnSurplusDropped + chan))
                << "a silence of " << longestSilence << " samples that the log does not explain";
        }
        const int to = (int) in.size(), from = to - (int) StreamingSession::rate;
        EXPECT_EQ (lagByCorrelation (in, out, latency, latency / 2, from, to), latency);
    }
    for (const auto& line : f.log.lines())
        if (line.find ("dropped") != std::string::npos || line.find ("underflow") != std::string::npos
            || line.find ("resuming") != std::string::npos || line.find ("delta") != std::string::npos)
            std::cout << "[ log ] " << line << std::endl;
    EXPECT_EQ (f.session.getConnectionState(), (int) Session::connected);
    f.session.disconnect();
}

// At the three delays, against a server that sends each answer as soon as its encoder has it
// (one frame always owed).
INSTANTIATE_TEST_SUITE_P (Delays, BeyondStreamTest,
                          ::testing::Values (std::make_pair ("150ms", UserSettings::delay150ms),
                                             std::make_pair ("600ms", UserSettings::delay600ms),
                                             std::make_pair ("1800ms", UserSettings::delay1800ms)),
                          [] (const auto& info) { return std::string (info.param.first); });
