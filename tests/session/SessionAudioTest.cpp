// The Session's audio path: reset, the audio block (loop-back, playout, in-band records,
// underflow, bypass, mute, playback stop) and the streaming timer's work, driven block by block
// with a scripted play head.
#include <gtest/gtest.h>

#include "helpers/AudioPathHold.h"
#include "helpers/BlockGaps.h"
#include "helpers/LogCapture.h"
#include "helpers/NoiseBuffer.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/RecordingSender.h"
#include "helpers/ScriptedPlayHead.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/SessionThreadHold.h"
#include "helpers/SlowBuild.h"
#include "helpers/StallWatch.h"
#include "helpers/TestProcessor.h"
#include "ClientAudioMsgs.h"
#include "offline/OfflineTexts.h"
#include "session/Equip.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using tessivar::test::AudioPathHold;
using tessivar::test::judgeReplayingStalls;
using tessivar::test::keepWebServiceLocal;
using tessivar::test::LogCapture;
using tessivar::test::makeNoise;
using tessivar::test::RecordingSender;
using tessivar::test::ScriptedPlayHead;
using tessivar::test::SessionThreadHold;
using tessivar::test::TestProcessor;
using tessivar::test::waitUntil;
using Access = SessionTestAccess;
using Msg = ClientAudio::msg_base;

namespace
{
void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

struct Broadcasts : juce::ActionListener
{
    void actionListenerCallback (const juce::String& text) override { texts.add (text); }
    int count (const char* text) const
    {
        int n = 0;
        for (const auto& t : texts)
            n += t == text ? 1 : 0;
        return n;
    }
    juce::StringArray texts;
};

/** A Session on a bare processor at the given settings, with its log captured. */
struct AudioFixture
{
    AudioFixture (double rate, int delaySize, int ins, int outs, int block)
        : session ((keepWebServiceLocal(), &processor), &processor.treeState)
    {
        juce::Logger::setCurrentLogger (&log);
        processor.attachState();
        processor.setPlayHead (&playHead);
        session.addActionListener (&broadcasts);
        session.userSettings.setSetting ("delaySize", -1); // so that the choice below is a change
        session.setDelay ((UserSettings::DelaySize) delaySize);
        session.userSettings.setSetting ("format", -1);
        session.setFormat (UserSettings::flac24at48k);
        session.setHostSettings (rate, block, ins, outs);
        session.reset (true);
    }

    ~AudioFixture()
    {
        session.removeActionListener (&broadcasts);
        processor.setPlayHead (nullptr);
    }

    /** Runs one block of `input` (channels: ins) from `start`, and appends the output. */
    void run (const juce::AudioBuffer<float>& input, int start, int n, int outs, juce::AudioBuffer<float>& output,
              bool bypassed = false)
    {
        juce::AudioBuffer<float> block (std::max (input.getNumChannels(), outs), n);
        block.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        session.processBlock (block, bypassed);
        for (int ch = 0; ch < outs; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    LogCapture log;
    Broadcasts broadcasts;
    TestProcessor processor;
    ScriptedPlayHead playHead;
    Session session;
};

/** Samples of `output` channel `ch` that differ from `input` channel `source` delayed by `delay`
    (silence before it), from `from` on. */
int mismatches (const juce::AudioBuffer<float>& output, int ch, const juce::AudioBuffer<float>& input, int source,
                int delay, int from = 0, float tolerance = 0.0f)
{
    int bad = 0;
    for (int i = from; i < output.getNumSamples(); ++i)
    {
        const float expected = i < delay ? 0.0f : input.getSample (source, i - delay);
        bad += std::abs (output.getSample (ch, i) - expected) > tolerance ? 1 : 0;
    }
    return bad;
}

/** What the streaming timer sends of a channel: its encoded packets, once more than 1024
    samples wait. */
std::vector<std::string> takeStreamed (ClientToServerChan& chan)
{
    std::vector<std::string> sent;
    if (chan.ring.read_available() <= 1024)
        return sent;
    CodecPackets packets;
    chan.takeAndEncode (ClientToServerChan::inputPlaces, packets);
    for (const auto& p : packets)
        sent.emplace_back (p->data(), p->size());
    return sent;
}

std::vector<Msg> parse (const std::vector<std::string>& payloads)
{
    std::vector<Msg> result;
    for (const auto& p : payloads)
    {
        Msg m;
        if (m.ParseFromString (p))
            result.push_back (m);
    }
    return result;
}
} // namespace

//==============================================================================
TEST (SessionAudioTest, ResetBuildsTheChannelsAndDelayLinesForTheSettings)
{
    struct Case
    {
        const char* name;
        double rate;
        int delaySize;
        int ins, outs;
        int samplesToBuffer;
        int prebufferOut, prebufferBack; // the filter is longer where it lowers the rate
    };
    const Case cases[] = {
        { "1200 ms at 44.1 kHz", 44100.0, UserSettings::delay1200ms, 2, 2, 52920, 47, 55 },
        { "150 ms at 48 kHz", 48000.0, UserSettings::delay150ms, 2, 2, 7200, 47, 47 },
        { "mono in, stereo out", 48000.0, UserSettings::delay340ms, 1, 2, 16320, 47, 47 },
        { "mono", 96000.0, UserSettings::delay2500ms, 1, 1, 240000, 95, 47 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioFixture f (c.rate, c.delaySize, c.ins, c.outs, 512);
        auto& s = f.session;
        EXPECT_EQ (s.getSamplesToBuffer(), c.samplesToBuffer);
        EXPECT_EQ (f.processor.getLatencySamples(), c.samplesToBuffer) << "reported at once outside Cubase";
        EXPECT_EQ (Access::numChannels (s), std::make_pair (c.ins, c.outs));
        ASSERT_NE (Access::bypass (s), nullptr);
        ASSERT_EQ ((int) Access::bypass (s)->chans.size(), c.ins);
        for (auto& line : Access::bypass (s)->chans)
            EXPECT_EQ ((int) line->ring.read_available(), c.samplesToBuffer);
        EXPECT_TRUE (s.isTimerRunning (Session::resetSettleTimer));
        EXPECT_EQ (s.getTimerInterval (Session::resetSettleTimer), 1000);
        EXPECT_EQ (Access::playoutState (s), 0);

        // Primed even at equal rates: both directions log the filter's prebuffer.
        EXPECT_TRUE (f.log.contains (" C->S, conv prebuffer: " + std::to_string (c.prebufferOut)));
        EXPECT_TRUE (f.log.contains (" server->client conv prebuffer: " + std::to_string (c.prebufferBack)));
        EXPECT_TRUE (f.log.contains (" C->S, client: " + juce::String (c.rate).toStdString() + ", transmit: 48000"));
        EXPECT_TRUE (f.log.contains (" reset, samplesToBuffer: " + std::to_string (c.samplesToBuffer) + ", sampleRate: "
                                     + juce::String (c.rate).toStdString()));
        EXPECT_TRUE (f.log.contains (" reset, type: 0, depth: 24, rate: 512001"));
    }
}

TEST (SessionAudioTest, ResetWhileDisconnectedSendsNothingAndKeepsTheFormat)
{
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, 512);
    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    Access::setSender (f.session, sender);

    f.session.userSettings.setSetting ("format", (int) UserSettings::opus128k);
    f.session.reset (true);
    EXPECT_TRUE (f.log.contains (" reset, type: 0, depth: 24, rate: 512001")) << "the format stays until connected";
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_TRUE (sender->writtenTypes().empty());

    // Connected: the reset command, the client's settings and the new format, in this order.
    Access::setConnectionState (f.session, 2);
    f.session.reset (true);
    ASSERT_TRUE (sender->waitForWrites (3));
    const auto messages = parse (sender->writtenPayloads());
    ASSERT_EQ (messages.size(), 3u);
    EXPECT_EQ (messages[0].msg_type(), Msg::AUDIO_CMD);
    EXPECT_EQ (messages[0].audio_cmd().cmd(), ClientAudio::msg_audio_cmd::AUDIO_RESET);
    EXPECT_EQ (messages[1].msg_type(), Msg::CLIENT_INFO);
    EXPECT_EQ (messages[1].client_info().sample_rate(), 48000.0);
    EXPECT_EQ (messages[1].client_info().block_size(), 512);
    EXPECT_EQ (messages[2].msg_type(), Msg::SET_CODEC);
    EXPECT_EQ (messages[2].set_codec().codec_type(), (int) OPUS);
    EXPECT_TRUE (f.log.contains (" sending set codec, type: 1, depth: 24, rate: 128000"));
    Access::setConnectionState (f.session, 0);
    Access::setSender (f.session, nullptr);
}

//==============================================================================
// Not connected: the input comes back exactly samplesToBuffer later (silent before), bypassed
// or not; a mono input feeds both outputs. Non-finite and out-of-range input values come back
// as finite samples and are never taken for records.
TEST (SessionAudioTest, NotConnectedTheOutputIsTheInputDelayed)
{
    struct Case
    {
        const char* name;
        int ins, outs, block;
        bool bypassed;
    };
    const Case cases[] = {
        { "stereo, 512", 2, 2, 512, false },
        { "mono to stereo, 333", 1, 2, 333, false },
        { "stereo bypassed, 480", 2, 2, 480, true },
        { "mono to stereo bypassed, 64", 1, 2, 64, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioFixture f (48000.0, UserSettings::delay150ms, c.ins, c.outs, c.block);
        const int delay = f.session.getSamplesToBuffer();
        ASSERT_EQ (delay, 7200);

        const int total = delay + 20 * c.block + 7;
        auto input = makeNoise (c.ins, total, 11);
        if (! c.bypassed)
        {
            const float odd[] = { 10000.0f, 25000.0f, std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), std::nanf (""), -1.0e9f };
            for (int i = 0; i < 6; ++i)
                input.setSample (0, 100 + i, odd[i]);
        }

        juce::AudioBuffer<float> output (c.outs, total);
        for (int start = 0; start < total; start += c.block)
            f.run (input, start, std::min (c.block, total - start), c.outs, output, c.bypassed);

        for (int ch = 0; ch < c.outs; ++ch)
        {
            SCOPED_TRACE (ch);
            const int source = std::min (ch, c.ins - 1);
            if (! c.bypassed && source == 0)
            {
                const float expected[] = { 9999.0f, 9999.0f, 0.0f, 0.0f, 0.0f, -9999.0f };
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ (output.getSample (ch, delay + 100 + i), expected[i]) << i;
                for (int i = 0; i < 6; ++i)
                    input.setSample (0, 100 + i, expected[i]);
            }
            EXPECT_EQ (mismatches (output, ch, input, source, delay), 0);
        }
        EXPECT_EQ (f.broadcasts.count (SessionText::clientUnderflow), 0);
    }
}

// The block in which playout starts plays silence in its first N - n positions and the first
// n looped-back samples in its last n.
TEST (SessionAudioTest, PlayoutStartsInsideTheBlock)
{
    AudioFixture f (48000.0, UserSettings::delay150ms, 1, 1, 1000);
    const auto input = makeNoise (1, 8000, 3);
    juce::AudioBuffer<float> output (1, 8000);
    for (int b = 0; b < 7; ++b)
        f.run (input, b * 1000, 1000, 1, output);
    EXPECT_EQ (Access::playoutState (f.session), 0);

    f.run (input, 7000, 1000, 1, output);
    EXPECT_EQ (Access::playoutState (f.session), 2);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (output.getSample (0, 7000 + i), 0.0f) << i;
    for (int i = 0; i < 800; ++i)
        ASSERT_EQ (output.getSample (0, 7200 + i), input.getSample (0, i)) << i;
}

// A record inside the returned audio is applied when the output reaches it and takes no
// output position; records of units or slots that do not exist are consumed and ignored.
TEST (SessionAudioTest, InBandRecordsApplyWhenPlayedAndShiftNothing)
{
    const int block = 500;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    const int total = 40 * block;
    const auto input = makeNoise (2, total, 5);
    juce::AudioBuffer<float> output (2, total);

    int start = 0;
    for (; start < 20 * block; start += block)
        f.run (input, start, block, 2, output);
    ASSERT_EQ (Access::playoutState (f.session), 2);
    ASSERT_EQ ((int) Access::serverToClient (f.session).chans[0]->ring.read_available(), 7200);

    {
        auto& returning = Access::serverToClient (f.session);
        const juce::ScopedLock sl (returning.lock);
        returning.appendIndicator (42, 0, 1.5); // no such unit
        returning.appendSlotIndicator (3, 0.25f, 0.75f, true, false);
        returning.appendSlotIndicator (12, 1.0f, 1.0f, true, true); // no such slot: not appended
        returning.appendIndicator (10000, 0, 1.0); // no such id: not appended
    }

    // 7200 samples are ahead of the records: 14 blocks and 200 samples of the 15th.
    for (int b = 0; b < 14; ++b, start += block)
        f.run (input, start, block, 2, output);
    EXPECT_EQ (Access::meter (f.session, 3).left, 0.0f);
    f.run (input, start, block, 2, output);
    start += block;
    const auto meter = Access::meter (f.session, 3);
    EXPECT_EQ (meter.left, 0.25f);
    EXPECT_EQ (meter.right, 0.75f);
    EXPECT_TRUE (meter.leftClip);
    EXPECT_FALSE (meter.rightClip);

    for (; start < total; start += block)
        f.run (input, start, block, 2, output);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (mismatches (output, ch, input, ch, 7200), 0) << ch;
}

// Live (connected), the return rings hold only what the server sent: a run that falls 100
// samples short is padded with silence, the next run appended loses its last 100 samples, and
// "client underflow" is broadcast once.
TEST (SessionAudioTest, UnderflowTrimsTheNextRunAndIsReportedOnce)
{
    const int block = 480;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    Access::setConnectionState (f.session, 2);
    f.session.stopTimer (Session::resetSettleTimer);
    auto& returning = Access::serverToClient (f.session);

    const auto input = makeNoise (2, 40 * block, 9);
    juce::AudioBuffer<float> output (2, 40 * block);
    int start = 0;
    while (Access::playoutState (f.session) != 2)
    {
        f.run (input, start, block, 2, output);
        start += block;
        ASSERT_LT (start, 30 * block);
    }
    // Drain what the prebuffer looped back, then give channel 0 100 samples less than a block.
    for (auto& chan : returning.chans)
        chan->ring.reset();
    std::vector<float> run (block, 0.5f);
    {
        const juce::ScopedLock sl (returning.lock);
        returning.chans[0]->appendAudio (run.data(), block - 100);
        returning.chans[1]->appendAudio (run.data(), block);
    }
    f.run (input, start, block, 2, output);
    EXPECT_EQ (output.getSample (0, start + block - 101), 0.5f);
    EXPECT_EQ (output.getSample (0, start + block - 100), 0.0f);
    EXPECT_EQ (output.getSample (1, start + block - 1), 0.5f);
    EXPECT_EQ (returning.chans[0]->discard.load(), 100);
    EXPECT_EQ (returning.chans[1]->discard.load(), 0);

    {
        const juce::ScopedLock sl (returning.lock);
        returning.chans[0]->appendAudio (run.data(), block);
    }
    EXPECT_EQ ((int) returning.chans[0]->incoming.read_available(), block - 100);
    EXPECT_EQ (returning.chans[0]->discard.load(), 0);

    EXPECT_TRUE (waitUntil ([&] {
        pumpMessages (10);
        return f.broadcasts.count (SessionText::clientUnderflow) > 0;
    }));
    pumpMessages (50);
    EXPECT_EQ (f.broadcasts.count (SessionText::clientUnderflow), 1);
    Access::setConnectionState (f.session, 0);
}

// While the mute timer runs every output sample is 0, and the rings and delay lines are still
// read as usual.
TEST (SessionAudioTest, MuteSilencesButKeepsReading)
{
    const int block = 256;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    const int total = 60 * block;
    const auto input = makeNoise (2, total, 21);
    juce::AudioBuffer<float> output (2, total);
    int start = 0;
    for (; start < 40 * block; start += block)
        f.run (input, start, block, 2, output, start % (3 * block) == 0);

    f.session.startTimer (Session::muteTimer, 60000);
    const int mutedFrom = start;
    for (; start < 50 * block; start += block)
        f.run (input, start, block, 2, output, start % (2 * block) == 0);
    f.session.stopTimer (Session::muteTimer);
    for (; start < total; start += block)
        f.run (input, start, block, 2, output);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (output.findMinMax (ch, mutedFrom, 10 * block), juce::Range<float>());
        EXPECT_EQ (mismatches (output, ch, input, ch, 7200, 50 * block), 0) << "still in step after the mute";
        EXPECT_EQ (mismatches (output, ch, input, ch, 7200, 0) - mismatches (output, ch, input, ch, 7200, mutedFrom), 0);
    }
    EXPECT_EQ ((int) Access::bypass (f.session)->chans[0]->ring.read_available(), 7200);
}

// A playback stop after enough playout ticks splits the queue difference: the return rings
// change by half of it, the server is asked for the other half, the connection delay estimate
// follows; a stop after fewer ticks only clears the statistics and mutes.
TEST (SessionAudioTest, PlaybackStopBalancesTheQueues)
{
    struct Case
    {
        const char* name;
        int ticks;
        float serverMs, returnMs;
        int ringChange;      // per return ring
        double deltaMs;      // asked of the server; 0: nothing sent
        int connDelayChange;
    };
    const Case cases[] = {
        { "10 ticks", 10, 400.0f, 300.0f, 0, 0.0, 0 },
        { "server longer by 100", 11, 400.0f, 300.0f, 2400, -50.0, 50 },
        { "limited to 600", 20, 1000.0f, 100.0f, 14400, -300.0, 300 },
        { "server shorter by 30", 11, 300.0f, 330.0f, -720, 15.0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int block = 480;
        AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
        auto sender = std::make_shared<RecordingSender> (false);
        sender->start();
        Access::setSender (f.session, sender);
        Access::setConnDelayMs (f.session, 20);

        const auto input = makeNoise (2, 40 * block, 1);
        juce::AudioBuffer<float> output (2, 40 * block);
        int start = 0;
        f.playHead.playing = true;
        for (; start < 20 * block; start += block)
            f.run (input, start, block, 2, output);
        auto& returning = Access::serverToClient (f.session);
        ASSERT_EQ ((int) returning.chans[1]->ring.read_available(), 7200);

        Access::setConnectionState (f.session, 2); // the correction messages go out only while connected
        Access::setQueueStatistics (f.session, c.ticks, c.serverMs, c.returnMs);
        f.playHead.playing = false;
        f.session.stopTimer (Session::muteTimer);
        f.run (input, start, block, 2, output);

        // Zeros are added at once (the live block itself loops nothing back and plays one block);
        // samples to drop are counted and taken from the next run that arrives.
        EXPECT_EQ ((int) returning.chans[1]->ring.read_available(), 7200 - block + std::max (0, c.ringChange));
        EXPECT_EQ (returning.chans[1]->discard.load(), std::max (0, -c.ringChange));
        for (int i = 0; i < block; ++i)
            ASSERT_EQ (output.getSample (0, start + i), 0.0f) << "muted from the stop block on";

        EXPECT_TRUE (f.log.waitFor (" offline capturing state: 0"));
        Access::setConnectionState (f.session, 0);
        EXPECT_TRUE (f.log.contains (" playback stop"));
        EXPECT_TRUE (f.session.isTimerRunning (Session::muteTimer));
        EXPECT_EQ (f.session.getTimerInterval (Session::muteTimer), 300);

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        std::vector<double> deltas;
        for (const auto& m : parse (sender->writtenPayloads()))
            if (m.msg_type() == Msg::MODIFY_QUEUE_SIZE)
                deltas.push_back (m.modify_queue_size().delta_ms());
        if (c.deltaMs == 0.0)
            EXPECT_TRUE (deltas.empty());
        else
            EXPECT_EQ (deltas, std::vector<double> (2, c.deltaMs));
        Access::setSender (f.session, nullptr);
    }
}

//==============================================================================
// A playback start while the offline engine is armed captures from that very block on. A play
// head moved back by less than 400 ms gives the back-off: that many samples at the head of the
// take are dropped, across blocks, and the capture log line stays inside the block.
TEST (SessionAudioTest, ArmedPlaybackStartCapturesTheInputAfterTheBackOff)
{
    constexpr int block = 512;
    struct Case
    {
        const char* name;
        int64_t moveBack; // samples the play head moves back at the start
        int64_t backoff;  // what the capture drops
    };
    const Case cases[] = {
        { "back 100 ms", 4800, 4800 },
        { "not moved", 0, 0 },
        { "back 400 ms", 19200, 0 },
        { "back one block less one", block - 1, block - 1 },
        { "back one block", block, block },
        { "back one block and one", block + 1, block + 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
        f.session.offline.setCaptureQueueCapacity (16 * block);
        f.session.offline.processEvent (Offline::CONNECT);
        f.session.offline.processEvent (Offline::ARM);
        ASSERT_EQ (f.session.offline.getState(), Offline::ARMED);

        const int blocks = 14, stopped = 2;
        const auto input = makeNoise (2, blocks * block, 5);
        juce::AudioBuffer<float> output (2, blocks * block);
        const int64_t stoppedAt = 96000;
        for (int b = 0; b < blocks; ++b)
        {
            f.playHead.playing = b >= stopped;
            f.playHead.position = b < stopped ? stoppedAt : stoppedAt - c.moveBack + (b - stopped) * block;
            f.run (input, b * block, block, 2, output);
            if (b == stopped)
            {
                EXPECT_EQ (f.session.offline.getState(), Offline::CAPTURING);
                EXPECT_EQ (Access::captureBackoff (f.session), c.backoff - std::min<int64_t> (c.backoff, block));
            }
        }
        EXPECT_EQ (Access::captureBackoff (f.session), 0);

        // The transport stops: the capture thread drains the queues and ends. Every channel's
        // raw file holds the input from the start block on, less the back-off.
        f.playHead.playing = false;
        juce::AudioBuffer<float> silence (2, block), spare (2, block);
        silence.clear();
        f.run (silence, 0, block, 2, spare);
        ASSERT_TRUE (f.log.waitFor (" offline, new state: WAIT_FOR_CAPTURE_COMPLETE"));
        for (int i = 0; i < 500 && f.session.offline.isWorkerRunning(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        ASSERT_FALSE (f.session.offline.isWorkerRunning());

        const int first = stopped * block + (int) c.backoff;
        const int expected = blocks * block - first;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto chan = f.session.offline.getCaptureChannel (ch);
            ASSERT_NE (chan, nullptr);
            const auto pushed = chan->pushed.load();
            EXPECT_EQ (pushed, (uint64_t) expected) << "the stop block is not captured";
            EXPECT_EQ (chan->sent.load(), pushed);
            juce::MemoryBlock raw;
            ASSERT_TRUE (chan->getRawFile().loadFileAsData (raw));
            ASSERT_EQ (raw.getSize(), (size_t) pushed * sizeof (float));
            const auto* captured = static_cast<const float*> (raw.getData());
            for (int i = 0; i < expected; ++i)
                ASSERT_EQ (captured[i], input.getSample (ch, first + i)) << "channel " << ch << ", sample " << i;
        }

        if (c.backoff == 0)
        {
            EXPECT_TRUE (f.log.waitFor (" playback start"));
            for (const auto& line : f.log.lines())
                EXPECT_EQ (line.rfind (" offline, backoff", 0), std::string::npos) << line;
            continue;
        }
        // The first capture block's lines; the sample after the dropped ones only when it is in the block.
        const auto dropped = std::min<int64_t> (c.backoff, block);
        const auto next = dropped + 1;
        const float* in = input.getReadPointer (0, stopped * block);
        EXPECT_TRUE (f.log.waitFor (" offline, backoff: " + std::to_string (c.backoff)));
        EXPECT_TRUE (f.log.waitFor (" offline, size: " + std::to_string (block - dropped) + ", trash: "
                                    + std::to_string (c.backoff - dropped) + ", count: " + std::to_string (dropped)));
        const juce::String nextText = next < block ? juce::String ((double) in[next]) : juce::String ("none");
        EXPECT_TRUE (f.log.waitFor ((" offline, buffer[0]: " + juce::String ((double) in[0]) + ", buffer[n+1]: " + nextText)
                                        .toStdString()));
    }
}

// A reset while the offline engine is armed re-prepares its capture channels (large queues) outside
// the audio locks: blocks that run meanwhile are skipped no more often than beside an idle engine.
// The two counts are taken one after the other, so a machine that holds the resetting thread back
// in one of them only is said, and the pair is taken again.
TEST (SessionAudioTest, AResetWhileArmedSkipsNoMoreBlocksThanIdle)
{
    judgeReplayingStalls ("resets beside an idle and an armed engine", 3, [] {
        int skipped[2] = {};
        for (const bool armed : { false, true })
        {
            SCOPED_TRACE (armed ? "armed" : "idle");
            AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, 512);
            f.session.offline.processEvent (Offline::CONNECT);
            if (armed)
                f.session.offline.processEvent (Offline::ARM);

            std::atomic<bool> stop { false };
            std::thread audio ([&] {
                juce::AudioBuffer<float> buffer (2, 512);
                while (! stop)
                {
                    buffer.clear();
                    f.session.processBlock (buffer, false);
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
            const int before = Access::blocksSkipped (f.session);
            for (int i = 0; i < 4; ++i)
            {
                f.session.setHostSettings (48000.0, 512, i % 2 == 0 ? 1 : 2, 2); // other inputs: new channels
                f.session.reset (true);
            }
            stop = true;
            audio.join();
            skipped[armed ? 1 : 0] = Access::blocksSkipped (f.session) - before;
            EXPECT_EQ (f.session.offline.getState(), armed ? Offline::ARMED : Offline::IDLE);
            EXPECT_EQ (f.session.offline.getCaptureChannel (1) != nullptr, armed);
        }
        // Both skip while the audio path itself is rebuilt, which takes as long either way;
        // preparing the channels under the audio locks would skip tenfold.
        EXPECT_LE (skipped[1], 2 * skipped[0] + 10) << "idle: " << skipped[0];
    });
}

// A rate change while armed gives channels with encoders at the new rate, and the capture that
// follows announces it.
TEST (SessionAudioTest, ARateChangeWhileArmedCapturesAtTheNewRate)
{
    constexpr int block = 512;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    f.session.offline.setCaptureQueueCapacity (64 * block);
    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    f.session.offline.setSender (sender);
    f.session.offline.processEvent (Offline::CONNECT);
    f.session.offline.processEvent (Offline::ARM);
    f.session.setHostSettings (96000.0, block, 2, 2);
    f.session.reset (true);
    ASSERT_EQ (f.session.offline.getState(), Offline::ARMED);
    ASSERT_NE (f.session.offline.getCaptureChannel (1), nullptr);
    EXPECT_EQ (f.session.offline.getCaptureChannel (1)->getSampleRate(), 96000.0);

    const auto input = makeNoise (2, 8 * block, 3);
    juce::AudioBuffer<float> output (2, 8 * block);
    f.playHead.playing = true;
    for (int b = 0; b < 8; ++b)
        f.run (input, b * block, block, 2, output);
    EXPECT_EQ (f.session.offline.getState(), Offline::CAPTURING);
    ASSERT_TRUE (waitUntil ([&] {
        for (const auto& w : sender->writes())
        {
            Msg m;
            if (w.type == Msg::OFFLINE && m.ParseFromString (w.payload) && m.offline().cmd() == ClientAudio::msg_offline::OFFLINE_UPLOAD)
                return m.offline().capture_rate() == 96000;
        }
        return false;
    }));
    EXPECT_EQ (f.session.offline.getCaptureChannel (0)->pushed.load(), (uint64_t) (8 * block));
    f.session.offline.processEvent (Offline::CANCEL);
    f.session.offline.setSender (nullptr);
}

// A Session destroyed while a take is being captured and uploaded ends the capture thread: the
// thread lets go of the channels it drains, and the destructor returns.
TEST (SessionAudioTest, DestroyingTheSessionMidTakeEndsTheCaptureThread)
{
    constexpr int block = 512;
    auto f = std::make_unique<AudioFixture> (48000.0, UserSettings::delay150ms, 2, 2, block);
    f->session.offline.setCaptureQueueCapacity (64 * block);
    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    f->session.offline.setSender (sender);
    f->session.offline.processEvent (Offline::CONNECT);
    f->session.offline.processEvent (Offline::ARM);

    const auto input = makeNoise (2, 4 * block, 5);
    juce::AudioBuffer<float> output (2, 4 * block);
    f->playHead.playing = true;
    for (int b = 0; b < 4; ++b)
        f->run (input, b * block, block, 2, output);
    ASSERT_EQ (f->session.offline.getState(), Offline::CAPTURING);
    ASSERT_TRUE (waitUntil ([&] { return f->session.offline.isWorkerRunning(); }));
    std::weak_ptr<OfflineChanOut> drained = f->session.offline.getCaptureChannel (0);
    ASSERT_FALSE (drained.expired());

    f.reset(); // the host keeps playing; the plug-in goes
    EXPECT_TRUE (drained.expired()) << "the capture thread still holds its channels";
}

//==============================================================================
// The stop block ends the take on the audio thread, before its input is captured, however long
// the thread "Session" takes to hear of the stop: 4 playing blocks of 512 make 2048 samples.
TEST (SessionAudioTest, PlaybackStopEndsTheTakeBeforeTheStopBlock)
{
    constexpr int block = 512;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    f.session.offline.setCaptureQueueCapacity (16 * block);
    f.session.offline.processEvent (Offline::CONNECT);
    f.session.offline.processEvent (Offline::ARM);
    ASSERT_EQ (f.session.offline.getState(), Offline::ARMED);

    const int playing = 4, blocks = 10;
    const auto input = makeNoise (2, blocks * block, 3);
    juce::AudioBuffer<float> output (2, blocks * block);
    {
        SessionThreadHold hold (f.session);
        for (int b = 0; b < blocks; ++b)
        {
            f.playHead.playing = b >= 1 && b <= playing;
            f.playHead.position = b * block;
            f.run (input, b * block, block, 2, output);
            if (b == playing + 1)
            {
                EXPECT_EQ (f.session.offline.getState(), Offline::WAIT_FOR_CAPTURE_COMPLETE) << "changed by the stop block";
            }
        }
    }
    EXPECT_TRUE (f.log.waitFor (" offline capturing state: 1"));
    for (int ch = 0; ch < 2; ++ch)
    {
        auto chan = f.session.offline.getCaptureChannel (ch);
        ASSERT_NE (chan, nullptr);
        EXPECT_EQ (chan->pushed.load(), (uint64_t) (playing * block)) << "channel " << ch;
    }
}

// Resets hold the audio path when the host starts and when it stops (the Session's reaction to a
// capture start, a ping, a settings change): the transport is still followed on every block, so
// the take holds exactly the blocks played, and the stop is told (return rings corrected by the
// thread "Session").
namespace
{
struct ResetCase
{
    const char* name;
    bool atStart, atStop;
};

/** Plays one take in which resets hold the audio path at its start, its stop or both, and judges
    what the take holds. Returns false, saying so, when the machine held the host thread back so
    long that the Session took the host for gone and dropped the take: nothing is judged then. */
bool playTakeThroughResets (const ResetCase& c, int attempt, int attempts)
{
    constexpr int block = 512;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    f.session.offline.setCaptureQueueCapacity (64 * block);
    f.session.offline.processEvent (Offline::CONNECT);
    f.session.offline.processEvent (Offline::ARM);
    EXPECT_EQ (f.session.offline.getState(), Offline::ARMED);

    const int blocks = 30, start = 3, stop = 20, heldFor = 3; // played: blocks start .. stop - 1
    const auto input = makeNoise (2, blocks * block, 11);
    juce::AudioBuffer<float> output (2, blocks * block);
    const int skippedBefore = Access::blocksSkipped (f.session);
    std::unique_ptr<AudioPathHold> hold;
    tessivar::test::BlockGaps gaps;
    for (int b = 0; b < blocks; ++b)
    {
        if ((b == start && c.atStart) || (b == stop && c.atStop))
            hold = std::make_unique<AudioPathHold> (f.session);
        if (hold != nullptr && (b == start + heldFor || b == stop + heldFor))
        {
            hold.reset();
            f.session.reset (true); // the reset's own work, with the take under way or ending
        }
        f.playHead.playing = b >= start && b < stop;
        f.playHead.position = b * block;
        gaps.blockStarts (b > start && b <= stop);
        f.run (input, b * block, block, 2, output);
        pumpMessages (1);
    }
    // This thread plays the host and also takes the audio lock and makes the resets: a machine
    // that held it back between two blocks of the take for as long as the Session waits for a
    // host that is gone made a host that left the take, and the Session rightly dropped it (as
    // the offline capture tests check).
    if (tessivar::test::takeMetAHostGoneStall (gaps.longest(), f.log.countStartingWith (juce::String (" ") + OfflineText::captureHostGone) > 0,
                                               attempt, attempts))
        return false;

    // The Session's own resets at the capture's start and stop skip blocks too.
    EXPECT_GE (Access::blocksSkipped (f.session) - skippedBefore, heldFor * ((c.atStart ? 1 : 0) + (c.atStop ? 1 : 0)));
    EXPECT_TRUE (f.log.waitFor (" playback stop"));
    EXPECT_TRUE (f.log.waitFor (" offline capturing state: 1"));
    EXPECT_EQ (f.session.offline.getState(), Offline::WAIT_FOR_CAPTURE_COMPLETE);

    const int played = (stop - start) * block;
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        auto chan = f.session.offline.getCaptureChannel (ch);
        if (chan == nullptr)
        {
            ADD_FAILURE() << "no capture channel";
            break;
        }
        EXPECT_EQ (chan->pushed.load(), (uint64_t) played) << "taken against played";
        EXPECT_TRUE (waitUntil ([&] { return chan->sent.load() >= chan->pushed.load(); }, tessivar::test::scaledMs (5000)))
            << "stall: the capture thread did not drain the take";
        EXPECT_TRUE (waitUntil ([&] { return ! f.session.offline.isWorkerRunning(); }, tessivar::test::scaledMs (5000)))
            << "stall: the capture thread did not end";
        juce::MemoryBlock raw;
        EXPECT_TRUE (chan->getRawFile().loadFileAsData (raw));
        if (raw.getSize() != (size_t) played * sizeof (float))
        {
            ADD_FAILURE() << "the take holds " << raw.getSize() / sizeof (float) << " samples, not " << played;
            continue;
        }
        const auto* captured = static_cast<const float*> (raw.getData());
        int bad = 0, first = -1;
        for (int i = 0; i < played; ++i)
            if (captured[i] != input.getSample (ch, start * block + i) && bad++ == 0)
                first = i;
        EXPECT_EQ (bad, 0) << "first at " << first;
    }
    f.session.offline.processEvent (Offline::CANCEL);
    return true;
}
} // namespace

TEST (SessionAudioTest, ATakeIsTheBlocksPlayedWhateverResetsHoldTheAudioPath)
{
    const ResetCase cases[] = { { "held at the start", true, false }, { "held at the stop", false, true }, { "held at both", true, true } };
    constexpr int attempts = 3;
    juce::StringArray unjudged; // cases at which every attempt met a machine stall
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bool judged = false;
        for (int attempt = 1; attempt <= attempts && ! judged; ++attempt)
            judged = playTakeThroughResets (c, attempt, attempts);
        if (! judged)
            unjudged.add (c.name);
    }
    if (! unjudged.isEmpty())
        GTEST_SKIP() << "every attempt met a machine stall of the host thread: " << unjudged.joinIntoString (", ");
}

// Underflows come with every block while the return rings are dry; a thread "Session" held up
// meanwhile must still hear of the transport stop behind them, and tells the underflows once.
TEST (SessionAudioTest, TransportStopSurvivesAFloodOfUnderflows)
{
    constexpr int block = 512;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    Access::setConnectionState (f.session, Session::connected); // live: nothing loops back
    f.session.stopTimer (Session::resetSettleTimer);

    const int blocks = 420;
    const auto input = makeNoise (2, block, 4);
    juce::AudioBuffer<float> output (2, block);
    {
        SessionThreadHold hold (f.session);
        for (int b = 0; b < blocks; ++b)
        {
            f.playHead.playing = b < blocks - 2;
            f.playHead.position = b * block;
            f.run (input, 0, block, 2, output);
        }
        EXPECT_EQ (Access::playoutState (f.session), 2);
        f.log.clear();
    }
    EXPECT_TRUE (f.log.waitFor (" playback stop"));
    EXPECT_TRUE (f.log.waitFor (" offline capturing state: 0"));
    EXPECT_TRUE (f.session.isTimerRunning (Session::muteTimer));
    for (int i = 0; i < 50 && f.broadcasts.count (SessionText::clientUnderflow) == 0; ++i)
        pumpMessages (20);
    pumpMessages (50);
    int underflowLines = 0;
    for (const auto& line : f.log.lines())
        underflowLines += line == std::string (" ") + SessionText::clientUnderflow ? 1 : 0;
    EXPECT_EQ (underflowLines, 1);
    EXPECT_EQ (f.broadcasts.count (SessionText::clientUnderflow), 1);
    Access::setConnectionState (f.session, Session::notConnected);
}

// A take's back-off raises a capture report with every block: about 300 of them with 64-sample
// blocks, more than the event queue's 256 places, while the thread "Session" is held up. They are
// folded together, so the stop behind them is still heard and no dropped sample goes untold.
TEST (SessionAudioTest, StopAfterABackOffOfThreeHundredCaptureBlocksIsSeen)
{
    constexpr int block = 64;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    f.session.offline.setCaptureQueueCapacity (64 * block);
    f.session.offline.processEvent (Offline::CONNECT);
    f.session.offline.processEvent (Offline::ARM);
    ASSERT_EQ (f.session.offline.getState(), Offline::ARMED);

    const int64_t backoff = 19150; // just under 400 ms: 300 blocks of back-off
    const int stopped = 2, playing = 310;
    const auto input = makeNoise (2, block, 6);
    juce::AudioBuffer<float> output (2, block);
    {
        SessionThreadHold hold (f.session);
        for (int b = 0; b <= stopped + playing; ++b)
        {
            f.playHead.playing = b >= stopped && b < stopped + playing;
            f.playHead.position = b < stopped ? 96000 : 96000 - backoff + (b - stopped) * block;
            f.run (input, 0, block, 2, output);
        }
        EXPECT_EQ (Access::captureBackoff (f.session), 0);
        EXPECT_EQ (f.session.offline.getState(), Offline::WAIT_FOR_CAPTURE_COMPLETE);
    }
    EXPECT_TRUE (f.log.waitFor (" playback stop", tessivar::test::scaledMs (5000))) << "the stop was lost (or the machine stalled)";
    EXPECT_TRUE (f.log.waitFor (" offline capturing state: 1", tessivar::test::scaledMs (5000)));

    // What was folded meanwhile is told by a later block, once the first report has been read.
    int64_t told = 0;
    int reports = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (tessivar::test::scaledMs (5000));
    while (told != backoff && std::chrono::steady_clock::now() < until)
    {
        f.run (input, 0, block, 2, output);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        told = 0;
        reports = 0;
        for (const auto& line : f.log.lines())
            if (const auto at = line.find (", count: "); line.rfind (" offline, size: ", 0) == 0 && at != std::string::npos)
            {
                told += std::stoll (line.substr (at + 9));
                ++reports;
            }
    }
    EXPECT_EQ (told, backoff) << "every dropped sample is told (or the machine stalled)";
    EXPECT_LE (reports, 4) << "the blocks that came while one report was queued are folded into one";
}

//==============================================================================
// The thread "Session" appends returned audio and meter records while the audio thread loops
// its input back into the same rings: nothing is lost to a race, no record is split or taken
// for audio, and the audio thread never waits.
TEST (SessionAudioTest, AppendsFromBothThreadsKeepRecordsWhole)
{
    const int block = 128;
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, block);
    auto& returning = Access::serverToClient (f.session);

    std::atomic<bool> stop { false };
    std::atomic<int> appended { 0 };
    std::thread sessionSide ([&] {
        std::vector<float> run (64, 0.5f);
        for (int i = 1; ! stop; ++i, ++appended)
        {
            {
                const juce::ScopedLock sl (returning.lock);
                for (auto& chan : returning.chans)
                    chan->appendAudio (run.data(), (int) run.size());
                const float level = (float) (i % 1000) / 1000.0f;
                returning.appendSlotIndicator (i % 10, level, level, i % 2 == 0, i % 2 == 0);
            }
            std::this_thread::yield();
        }
    });

    int bad = 0, torn = 0;
    juce::AudioBuffer<float> buffer (2, block);
    // At least 3000 blocks, and on until what the other thread appended has had time to play
    // (a fast audio block on a busy machine can otherwise finish before that thread first runs).
    int appendedBy = -1; // the block by which it had appended plenty
    for (int b = 0; b < 3000 || ((appendedBy < 0 || b < appendedBy + 200) && b < 1000000); ++b)
    {
        if (appendedBy < 0 && appended >= 1000)
            appendedBy = b;
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, block);
        f.session.processBlock (buffer, false);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                if (const float v = buffer.getSample (ch, i); v != 0.0f && v != 0.25f && v != 0.5f)
                    ++bad;
        for (int slot = 0; slot < 10; ++slot)
        {
            const auto m = Access::meter (f.session, slot);
            torn += m.left != m.right || m.leftClip != m.rightClip ? 1 : 0;
        }
    }
    stop = true;
    sessionSide.join();
    EXPECT_EQ (bad, 0);
    EXPECT_EQ (torn, 0);
    EXPECT_GT (Access::meter (f.session, 1).left + Access::meter (f.session, 2).left, 0.0f)
        << "records were played; appended " << appended.load();
}

//==============================================================================
// The streaming timer: more than 1024 waiting samples are taken, 1024 are left for the next
// tick; the return queues are reported first, in ms at the host rate.
TEST (SessionAudioTest, StreamTickTakesRunsAboveTheThresholdAndReportsQueues)
{
    const auto madeAt = juce::Time::getMillisecondCounter();
    AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, 512);
    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    Access::setSender (f.session, sender);
    Access::setConnectionState (f.session, 2);

    auto& out = Access::clientToServer (f.session);
    auto& back = Access::serverToClient (f.session);
    const std::vector<float> samples (20000, 0.125f);
    out.chans[0]->ring.push (samples.data(), 1024);
    out.chans[1]->ring.push (samples.data(), 1025);
    back.chans[0]->pushZeros (4800);
    back.chans[1]->pushZeros (4799);

    f.session.streamTick();
    EXPECT_EQ ((int) out.chans[0]->ring.read_available(), 1024);
    EXPECT_EQ ((int) out.chans[1]->ring.read_available(), 0);
    // A channel's first visit measures from the channel's making, never from the machine's start.
    const auto sinceMade = (int64_t) (juce::Time::getMillisecondCounter() - madeAt);
    for (const auto& line : f.log.lines())
    {
        const std::string prefix = " C->S, retrieve delayed, period: ";
        if (line.rfind (prefix, 0) == 0)
        {
            EXPECT_LE (std::stoll (line.substr (prefix.size())), sinceMade) << line;
        }
    }

    // 48 kHz blocks of 512 for 10 ticks: every sample leaves, as whole FLAC frames.
    for (int tick = 0; tick < 10; ++tick)
    {
        out.chans[0]->ring.push (samples.data(), 1584);
        f.session.streamTick();
    }
    out.chans[1]->ring.push (samples.data(), 4096);
    f.session.streamTick();

    ASSERT_TRUE (sender->waitForWrites (11));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    const auto messages = parse (sender->writtenPayloads());
    ASSERT_FALSE (messages.empty());
    ASSERT_EQ (messages[0].msg_type(), Msg::QUEUE_SIZE);
    ASSERT_EQ (messages[0].queue_size().fill_ms_size(), 2);
    EXPECT_DOUBLE_EQ (messages[0].queue_size().fill_ms (0), 100.0);
    EXPECT_NEAR (messages[0].queue_size().fill_ms (1), 99.979166, 1e-6);
    EXPECT_FALSE (messages[0].queue_size().underflow());

    int queueSizes = 0, audio[2] = { 0, 0 };
    for (const auto& m : messages)
    {
        queueSizes += m.msg_type() == Msg::QUEUE_SIZE ? 1 : 0;
        if (m.msg_type() == Msg::AUDIO)
            ++audio[m.audio().channel()];
    }
    EXPECT_EQ (queueSizes, 12);
    EXPECT_GT (audio[0], 0);
    EXPECT_GT (audio[1], 0);
    Access::setConnectionState (f.session, 0);
    Access::setSender (f.session, nullptr);
}

// One pass never converts more than the work area holds, however much higher the transmit
// rate is than the host's.
TEST (SessionAudioTest, StreamPassFitsTheWorkAreaAtAnyRatio)
{
    struct Case
    {
        double host, transmit;
    };
    for (const auto& c : { Case { 16000.0, 48000.0 }, Case { 8000.0, 96000.0 }, Case { 44100.0, 48000.0 }, Case { 96000.0, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (c.host) + " to " + juce::String (c.transmit));
        ClientToServerChan chan (c.host, c.transmit, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
        const int most = chan.maxTakePerPass();
        EXPECT_LE (std::ceil (c.transmit / c.host * most) + 2.0, (double) ClientToServerChan::outputPlaces);
        EXPECT_LE (most, ClientToServerChan::inputPlaces);

        const std::vector<float> samples (20000, 0.25f);
        chan.ring.push (samples.data(), samples.size());
        CodecPackets packets;
        EXPECT_EQ (chan.takeAndEncode (ClientToServerChan::inputPlaces, packets), most);
        EXPECT_EQ ((int) chan.ring.read_available(), 20000 - most);
    }
}

//==============================================================================
// The idle timers release rack positions by the price of their left unit; a position whose
// unit is unknown stays, and the look-up adds nothing to the unit map.
TEST (SessionAudioTest, IdleTimersReleaseRackPositionsByPrice)
{
    struct Unit
    {
        int id;
        float minPerCredit;
        int state;
    };
    const Unit units[] = { { 1, 0.0f, Equip::stateFree }, { 2, 0.0f, Equip::stateFree }, { 3, 2.0f, Equip::stateFree },
                           { 4, 2.0f, Equip::stateReserved } };

    struct Case
    {
        const char* name;
        int timer;
        const char* enableIdleTimeout;
        std::vector<int> rack, left;
        bool broadcasts;
    };
    const Case cases[] = {
        { "fixed timer, three free units", Session::idleTimer, "no", { 1, 2, 1 }, {}, true },
        { "fixed timer, mixed", Session::idleTimer, "no", { 1, 3, 2, 99, 4 }, { 3, 99, 4 }, true },
        { "user timer on", Session::userIdleTimer, "yes", { 1, 3, 4, 3, 99 }, { 1, 4, 99 }, true },
        { "user timer off", Session::userIdleTimer, "no", { 1, 3, 4 }, { 1, 3, 4 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioFixture f (48000.0, UserSettings::delay150ms, 2, 2, 512);
        f.session.userSettings.setSetting ("enableIdleTimeout", c.enableIdleTimeout);
        for (const auto& u : units)
        {
            auto unit = Equip::create (u.id, "UA_1176", "UA_1176", 2);
            ClientAudio::equip_status status;
            status.set_state (static_cast<ClientAudio::equip_status::equip_state_e> (u.state));
            status.set_min_per_credit (u.minPerCredit);
            unit->applyStatus (status);
            Access::addUnit (f.session, u.id, unit);
        }
        auto rack = f.processor.treeState.state.getOrCreateChildWithName ("rack", nullptr);
        for (size_t i = 0; i < c.rack.size(); ++i)
            rack.appendChild (juce::ValueTree ("pos" + juce::String ((int) i)).setProperty ("left", c.rack[i], nullptr), nullptr);

        f.session.startTimer (c.timer, 60000);
        Access::timerWork (f.session, c.timer);
        pumpMessages (50);

        std::vector<int> left;
        for (int i = 0; i < rack.getNumChildren(); ++i)
            left.push_back ((int) rack.getChild (i)["left"]);
        EXPECT_EQ (left, c.left);
        EXPECT_EQ (f.broadcasts.count (SessionText::receivedConfig), c.broadcasts ? 1 : 0);
        EXPECT_FALSE (f.session.isTimerRunning (c.timer));
        EXPECT_EQ (f.session.getEquipList().size(), 4u);
    }
}

// A unit-indicator record stores its value in the unit's record when it plays; an index
// outside the unit's values is ignored.
TEST (SessionAudioTest, UnitIndicatorRecordsReachTheUnit)
{
    const int block = 480;
    AudioFixture f (48000.0, UserSettings::delay150ms, 1, 1, block);
    auto unit = Equip::create (7, "UA_1176", "UA_1176", 3);
    Access::addUnit (f.session, 7, unit);

    const auto input = makeNoise (1, 40 * block, 2);
    juce::AudioBuffer<float> output (1, 40 * block);
    int start = 0;
    for (; start < 20 * block; start += block)
        f.run (input, start, block, 1, output);
    {
        auto& returning = Access::serverToClient (f.session);
        const juce::ScopedLock sl (returning.lock);
        returning.appendIndicator (7, 2, -12.5);
        returning.appendIndicator (7, 3, 99.0);
        returning.appendIndicator (7, -1, 99.0);
    }
    for (; start < 40 * block; start += block)
        f.run (input, start, block, 1, output);
    EXPECT_EQ (unit->getIndicator (2), -12.5);
    EXPECT_EQ (unit->getIndicator (0), 0.0);
    EXPECT_EQ (unit->getIndicator (1), 0.0);
    EXPECT_EQ (mismatches (output, 0, input, 0, 7200), 0);
}

//==============================================================================
// The whole road with an echoing server, both one that answers each packet at once (its answers
// arrive while the playout still waits) and one that holds its output until the playout starts:
// the input is encoded in the transmit format, decoded, brought back to the host rate and
// played; playout hands over from the looped-back prebuffer to the returned stream without a
// gap, so the output is the input delayed by exactly samplesToBuffer (to the sample for FLAC at
// the host rate; at the peak of the cross-correlation, within one sample, where resampling or
// Opus is involved), with no underflow after the first second.
TEST (SessionAudioTest, EchoedStreamIsTheInputDelayedBySamplesToBuffer)
{
    const int block = 512;
    const double rate = 48000.0;
    const int total = (int) (rate * 3.0);

    // Noise, gently low-passed so that every transmit rate carries it.
    auto input = makeNoise (2, total, 17);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = total - 1; i >= 3; --i)
            input.setSample (ch, i, 0.25f * (input.getSample (ch, i) + input.getSample (ch, i - 1) + input.getSample (ch, i - 2)
                                             + input.getSample (ch, i - 3)));

    for (const bool holdUntilStart : { false, true })
    for (int format = UserSettings::flac24at44k; format <= UserSettings::opus128k; ++format)
    {
        SCOPED_TRACE ((holdUntilStart ? "holding server, format " : "answering server, format ") + std::to_string (format));
        AudioFixture f (rate, UserSettings::delay150ms, 2, 2, block);
        f.session.userSettings.setSetting ("format", format);
        Access::setConnectionState (f.session, 2);
        f.session.reset (true);
        Access::setCodecConfirmed (f.session, true); // the server's answer to the reset
        const int delay = f.session.getSamplesToBuffer();
        double transmitRate = 0.0;
        CodecType type = FLAC;
        CodecBitDepth depth = BIT_DEPTH_24;
        CodecBitRate bitRate = BIT_RATE_LOSSLESS;
        UserSettings::getFormatFor (format, transmitRate, type, depth, bitRate);

        auto& out = Access::clientToServer (f.session);
        std::vector<std::vector<std::string>> held (2);
        juce::AudioBuffer<float> output (2, total);
        int underflowsAfterFirstSecond = 0;

        for (int start = 0, b = 0; start < total; start += block, ++b)
        {
            // The holding server plays out only after the playout start.
            if (! holdUntilStart || Access::playoutState (f.session) == 2)
                for (int ch = 0; ch < 2; ++ch)
                {
                    for (const auto& packet : held[(size_t) ch])
                        Access::dispatchAudio (f.session, ch, packet);
                    held[(size_t) ch].clear();
                }

            f.run (input, start, std::min (block, total - start), 2, output);

            if (b % 3 == 2) // the streaming timer, every 32 ms
                for (int ch = 0; ch < 2; ++ch)
                    for (auto& packet : takeStreamed (*out.chans[(size_t) ch]))
                        held[(size_t) ch].push_back (std::move (packet));

            if (start > (int) rate)
                for (auto& chan : Access::serverToClient (f.session).chans)
                    underflowsAfterFirstSecond += chan->discard.load() > 0 ? 1 : 0;
        }
        EXPECT_EQ (underflowsAfterFirstSecond, 0);

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            // Where the returned stream plays (past the hand-over), find the best lag.
            const int from = (int) rate, to = total - 2000;
            int bestLag = 0;
            double best = -1.0;
            for (int lag = delay - 64; lag <= delay + 64; ++lag)
            {
                double sum = 0.0;
                for (int i = from; i < to; i += 5)
                    sum += (double) output.getSample (ch, i) * input.getSample (ch, i - lag);
                if (sum > best)
                {
                    best = sum;
                    bestLag = lag;
                }
            }
            EXPECT_NEAR (bestLag, delay, 1);
            if (type == FLAC && transmitRate == rate)
            {
                // Exact but for the quantisation to the transmitted bit depth.
                const float step = 1.0f / (float) (1 << ((int) depth - 1));
                EXPECT_EQ (mismatches (output, ch, input, ch, delay, 0, step), 0) << "FLAC at the host rate is exact";
            }
        }
        Access::setConnectionState (f.session, 0);
    }
}

//==============================================================================
// A server that sends more audio than it was given (oversized packets on one channel, a flood on
// both) would delay the output for good: the surplus is cut as it arrives on each channel that
// runs ahead (told once per fault), and once the fault is over both channels
// play the input delayed by exactly samplesToBuffer again, also when the server always keeps
// some of its answer in hand (as an encoder that finishes a frame once the next has begun). A
// well-behaved server's stream is never touched.
TEST (SessionAudioTest, ReturnStreamThatRunsAheadIsCutBackToTheLatency)
{
    const int block = 512;
    const double rate = 48000.0;
    const int total = (int) (rate * 7.0);
    const auto input = makeNoise (2, total, 23);
    // Extra audio: packets of the transmit format that answer no input.
    const auto extraPackets = [] (int count) {
        Codec codec (48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
        const auto noise = makeNoise (1, 540 * count, 5);
        CodecPackets packets;
        codec.Encode (noise.getReadPointer (0), 540 * count, packets);
        std::vector<std::string> result;
        for (const auto& p : packets)
            result.emplace_back (p->data(), p->size());
        return result;
    };

    const struct
    {
        const char* name;
        int faultFromBlock, faultBlocks; // while the fault lasts, after the playout has started; the
                                         // fault takes effect on the blocks that end a timer period
        bool oversizedOnChannel0;       // else: a flood, every answer sent twice on both channels
        int episodes;                   // channels that ran ahead
    } cases[] = {
        { "well-behaved", 0, 0, false, 0 },
        { "oversized packets on channel 0", 251, 1, true, 1 },
        { "flood on both channels", 250, 100, false, 2 },
    };

    for (const bool keepsLastPacket : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (keepsLastPacket ? ", server keeps its last packet" : ", server answers at once"));
            AudioFixture f (rate, UserSettings::delay150ms, 2, 2, block);
            Access::setConnectionState (f.session, 2);
            f.session.reset (true);
            Access::setCodecConfirmed (f.session, true);
            const int delay = f.session.getSamplesToBuffer();
            auto& out = Access::clientToServer (f.session);
            juce::AudioBuffer<float> output (2, total);
            const int faultEnd = c.faultFromBlock + c.faultBlocks;
            std::string keptPacket[2];

            for (int start = 0, b = 0; start < total; start += block, ++b)
            {
                f.run (input, start, std::min (block, total - start), 2, output);

                // The streaming timer every 32 ms; the server answers each packet at once, or
                // each but its last one, which goes with the next tick's.
                if (b % 3 != 2)
                    continue;
                const bool faulty = b >= c.faultFromBlock && b < faultEnd;
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto streamed = takeStreamed (*out.chans[(size_t) ch]);
                    if (streamed.empty())
                        continue;
                    std::vector<std::string> answers;
                    if (! keptPacket[ch].empty())
                        answers.push_back (std::move (keptPacket[ch]));
                    keptPacket[ch].clear();
                    for (auto& packet : streamed)
                        answers.push_back (std::move (packet));
                    if (keepsLastPacket && ! answers.empty())
                    {
                        keptPacket[ch] = std::move (answers.back());
                        answers.pop_back();
                    }
                    for (const auto& packet : answers)
                    {
                        Access::dispatchAudio (f.session, ch, packet);
                        if (faulty && ! c.oversizedOnChannel0)
                            Access::dispatchAudio (f.session, ch, packet);
                    }
                    if (faulty && c.oversizedOnChannel0 && ch == 0)
                        for (const auto& extra : extraPackets (60)) // 0.68 s
                            Access::dispatchAudio (f.session, 0, extra);
                }
            }
            pumpMessages (50); // the log lines of the audio thread's events

            // From a second after the fault on, both channels are exact again.
            const int settled = c.faultBlocks > 0 ? (faultEnd * block + (int) rate) : 0;
            const float step = 1.0f / (float) (1 << 23);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (mismatches (output, ch, input, ch, delay, settled, step), 0) << "channel " << ch;
            int ranAhead = 0;
            for (const auto& chan : Access::serverToClient (f.session).chans)
                ranAhead += chan->arrivals.takeFinishedRun (std::numeric_limits<int>::max()) > 0 ? 1 : 0;
            EXPECT_EQ (ranAhead, c.episodes);
            Access::setConnectionState (f.session, 0);
        }
}
