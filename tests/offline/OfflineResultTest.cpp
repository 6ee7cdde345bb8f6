// The whole offline road in process: the processor's Session with a scripted play head beside the
// stand-in audio server; a take is captured, processed and received into the result file, which
// a RIFF parser of the test's own reads back sample by sample.
#include <gtest/gtest.h>

#include "codec/SampleConverters.h"
#include "helpers/RiffWave.h"
#include "helpers/ScriptedPlayHead.h"
#include "helpers/ServerSession.h"
#include "offline/OfflineChanIn.h"
#include "offline/OfflineTexts.h"

#include <random>

using namespace tessivar::test;

namespace
{
/** A session beside a stand-in that writes its uploads and results into a folder of the test's. */
struct ResultRoad
{
    explicit ResultRoad (std::vector<std::string> extraArgs = {})
        : folder (makeFolder()), s (withFolder (folder, std::move (extraArgs)))
    {
        s.processor.setPlayHead (&playHead);
        s.session.offline.addActionListener (&texts);
    }

    ~ResultRoad()
    {
        s.session.offline.removeActionListener (&texts);
        s.processor.setPlayHead (nullptr);
        s.disconnect();
    }

    static juce::File makeFolder()
    {
        auto f = juce::File (juce::String (std::getenv ("TMPDIR"))).getNonexistentChildFile ("offline-results", "");
        f.createDirectory();
        return f;
    }

    static std::vector<std::string> withFolder (const juce::File& f, std::vector<std::string> args)
    {
        args.insert (args.begin(), { "--offline-dir", f.getFullPathName().toStdString(), "--offline-answer-ms", "20" });
        return args;
    }

    /** Connects at the host rate, arms, plays `seconds` of noise, stops and waits for CAPTURED. */
    bool capture (double rate, double seconds, unsigned seed)
    {
        constexpr int block = 512;
        const int total = (int) (rate * seconds);
        s.session.setHostSettings (rate, block, 2, 2);
        if (s.session.getConnectionState() != Session::connected && ! s.connect())
            return false;
        s.session.reset (true);
        s.session.offline.displayWidth = 517;
        s.session.offline.displayHeight = 60;
        s.session.offline.processEvent (Offline::ARM);
        if (s.session.offline.getState() != Offline::ARMED)
            return false;

        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.9f, 0.9f);
        take.assign (2, std::vector<float> ((size_t) total));
        for (auto& channel : take)
            for (auto& x : channel)
                x = dist (rng);

        juce::AudioBuffer<float> buffer (2, block);
        playHead.playing = true;
        for (int at = 0; at < total; at += block)
        {
            const int n = std::min (block, total - at);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, take[(size_t) ch].data() + at, n);
            s.session.processBlock (buffer, false);
            playHead.position += n;
        }
        playHead.playing = false;
        buffer.setSize (2, block);
        buffer.clear();
        s.session.processBlock (buffer, false);
        return pumpUntil ([&] { return s.session.offline.getState() == Offline::CAPTURED; }, 30000);
    }

    /** Starts processing at the rate and waits for the end state. */
    Offline::State process (double outputRate, Offline::State until = Offline::PROCESSED)
    {
        s.session.offline.outputRate = outputRate;
        s.session.offline.processEvent (Offline::START_PROCESSING);
        pumpUntil ([&] { return s.session.offline.getState() == until; }, 30000);
        s.drain();
        return s.session.offline.getState();
    }

    /** What the stand-in sent for its n-th result, as the integers of its own WAV file. */
    RiffWave sent (int n) const { return RiffWave::read (folder.getChildFile ("result-1-" + juce::String (n) + ".wav")); }

    std::vector<std::vector<int32_t>> takeAs24() const
    {
        std::vector<std::vector<int32_t>> out;
        for (const auto& channel : take)
        {
            auto& c = out.emplace_back (channel.size());
            FloatToInt24SignExt32 (channel.data(), (int) channel.size(), reinterpret_cast<unsigned char*> (c.data()));
        }
        return out;
    }

    juce::File folder;
    ScriptedPlayHead playHead;
    BroadcastLog texts;
    ServerSession s;
    std::vector<std::vector<float>> take;
};

/** Index of the first sample that differs, or -1. */
long firstDifference (const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    const auto n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return (long) i;
    return a.size() == b.size() ? -1 : (long) n;
}

void expectSameSamples (const RiffWave& got, const std::vector<std::vector<int32_t>>& expected)
{
    ASSERT_EQ (got.samples.size(), expected.size());
    for (size_t c = 0; c < expected.size(); ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        EXPECT_EQ (got.samples[c].size(), expected[c].size());
        EXPECT_EQ (firstDifference (got.samples[c], expected[c]), -1);
    }
}
} // namespace

// A 48 kHz take processed at 48 kHz: with the server's processing off the file is the take
// quantised to 24 bits; a broadcast-wave file with empty texts, its making's date and time and
// time reference 0. Processed again with the processing on, the first result is deleted and the
// new one holds exactly what the server sent.
TEST (OfflineResultTest, TheResultFileHoldsWhatTheServerSent)
{
    ResultRoad road;
    ASSERT_TRUE (road.capture (48000.0, 10.0, 5));

    const auto before = juce::Time::getCurrentTime();
    ASSERT_EQ (road.process (48000.0), Offline::PROCESSED);
    const auto after = juce::Time::getCurrentTime();
    const auto first = road.s.session.offline.getProcessedFile();
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_TRUE (first.isAChildOf (road.s.session.offline.getPrivateFolder()));

    const auto wave = RiffWave::read (first);
    ASSERT_EQ (wave.error, "");
    EXPECT_TRUE (wave.isPcm()) << wave.formatTag;
    EXPECT_EQ (wave.bits, 24);
    EXPECT_EQ (wave.rate, 48000);
    EXPECT_EQ (wave.channels, 2);
    EXPECT_EQ (wave.frames, 480000u);
    expectSameSamples (wave, road.takeAs24());
    expectSameSamples (wave, road.sent (1).samples);

    ASSERT_TRUE (wave.hasBext);
    EXPECT_EQ (wave.description, "");
    EXPECT_EQ (wave.originator, "");
    EXPECT_EQ (wave.originatorRef, "");
    EXPECT_EQ (wave.codingHistory, "");
    EXPECT_EQ (wave.timeReference, 0u);
    const auto made = juce::Time::fromISO8601 (juce::String (wave.originationDate + "T" + wave.originationTime));
    EXPECT_GE (made.toMilliseconds(), before.toMilliseconds() - 1000) << wave.originationDate << " " << wave.originationTime;
    EXPECT_LE (made.toMilliseconds(), after.toMilliseconds() + 1000) << wave.originationDate << " " << wave.originationTime;

    // The server's units now change the audio.
    auto rack = road.s.rack();
    rack.removeAllChildren (nullptr);
    rack.appendChild (juce::ValueTree ("pos0").setProperty ("left", 11, nullptr).setProperty ("right", 11, nullptr), nullptr);
    road.s.session.sendConfig();
    ASSERT_TRUE (road.s.server.control ("process on"));
    ASSERT_EQ (road.process (48000.0), Offline::PROCESSED);
    EXPECT_FALSE (first.exists());
    const auto second = RiffWave::read (road.s.session.offline.getProcessedFile());
    ASSERT_EQ (second.error, "");
    EXPECT_EQ (second.frames, 480000u);
    expectSameSamples (second, road.sent (2).samples);
    EXPECT_NE (firstDifference (second.samples[0], road.takeAs24()[0]), -1) << "the units changed nothing";
}

// A 44.1 kHz take processed at 96 kHz: the file is what the server sent, within one frame of the
// expected length; processed again at 48 kHz the old file goes and the new one is at 48 kHz.
TEST (OfflineResultTest, AnotherOutputRateGivesItsOwnFile)
{
    ResultRoad road;
    ASSERT_TRUE (road.capture (44100.0, 10.0, 6));

    for (const auto& [rate, n] : { std::pair { 96000.0, 1 }, std::pair { 48000.0, 2 } })
    {
        SCOPED_TRACE (rate);
        const auto previous = road.s.session.offline.getProcessedFile();
        ASSERT_EQ (road.process (rate), Offline::PROCESSED);
        if (n > 1)
        {
            EXPECT_FALSE (previous.exists());
        }
        const auto wave = RiffWave::read (road.s.session.offline.getProcessedFile());
        ASSERT_EQ (wave.error, "");
        EXPECT_EQ (wave.rate, (int) rate);
        const auto expected = (double) road.s.session.offline.expectedOutputLength.load();
        EXPECT_NEAR ((double) wave.frames, expected, OfflineChanIn::frameSamples);
        expectSameSamples (wave, road.sent (n).samples);
    }
}
