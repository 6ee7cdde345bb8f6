#pragma once

#include "codec/SampleConverters.h"
#include "helpers/RiffWave.h"
#include "helpers/ScriptedPlayHead.h"
#include "helpers/ServerSession.h"

#include <gtest/gtest.h>

#include <random>

namespace tessivar::test
{
/** The whole offline road in process: a Session on a bare processor with a scripted play head,
    beside a stand-in audio server that writes its uploads and results into a folder of the
    test's. capture() plays a take of noise through it; process() has the server process it.
    Owned by one test; the server stops with it. */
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
inline long firstDifference (const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    const auto n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return (long) i;
    return a.size() == b.size() ? -1 : (long) n;
}

inline void expectSameSamples (const RiffWave& got, const std::vector<std::vector<int32_t>>& expected)
{
    ASSERT_EQ (got.samples.size(), expected.size());
    for (size_t c = 0; c < expected.size(); ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        EXPECT_EQ (got.samples[c].size(), expected[c].size());
        EXPECT_EQ (firstDifference (got.samples[c], expected[c]), -1);
    }
}
} // namespace tessivar::test
