// The built plug-in in the headless host, in real time, while the host's audio thread alone stops
// (the plug-in's own threads run on) for 0.3, 0.5, 1 and 2 s, and then either delivers the blocks
// it missed at once, as a host keeping an absolute schedule does, or goes on at the normal pace.
// Noise plays through the stand-in server's echo (FLAC 24-bit at 48 kHz, so the echo is the input
// to its quantisation), also under the server's other readings of what the protocol leaves open
// (a queue change carried out at once, an output that stops with the client's AUDIO_STOP and goes
// on with its AUDIO_RESUME); from about a second after the blocks come again until the next stop, each
// half-second window of both channels is the input at exactly the reported latency, and no
// returned audio is ever taken for a surplus.
#include <gtest/gtest.h>

#include "helpers/AudioServerProcess.h"
#include "helpers/HeadlessHostRun.h"
#include "helpers/SettingsFixture.h"
#include "helpers/SignedInUser.h"
#include "helpers/SlowBuild.h"
#include "helpers/StallWatch.h"
#include "session/SessionTexts.h"
#include "settings/UserSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if defined(TESSIVAR_HEADLESS_HOST) && defined(TESSIVAR_VST3_BUNDLE)

namespace
{
using namespace tessivar::test;

constexpr double rate = 48000.0;
constexpr int stopsMs[] = { 300, 500, 1000, 2000 };
constexpr double playBetweenSeconds = 3.5; // played before the first stop, between two and after the last

struct Case
{
    UserSettings::DelaySize delay;
    int delayMs;
    int block;
    bool catchUp;
    // The server's reading where the protocol leaves it open: how it carries out a queue change,
    // whether its output stops with AUDIO_STOP.
    const char* serverOption = nullptr;
    const char* serverValue = nullptr;
    const char* readingName = "";
};

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    const auto& c = info.param;
    return std::to_string (c.delayMs) + "ms_block" + std::to_string (c.block) + (c.catchUp ? "_CatchUp" : "_AtPace") + c.readingName;
}

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.delayMs << " ms at 48k/" << c.block << (c.catchUp ? ", missed blocks caught up" : ", at the normal pace")
        << (c.serverOption != nullptr ? ", server " : "") << (c.serverOption != nullptr ? c.serverOption : "") << " "
        << (c.serverValue != nullptr ? c.serverValue : "");
}

juce::AudioBuffer<float> writeNoise (const juce::File& file, int samples)
{
    std::mt19937 rng (41);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, dist (rng));
    juce::WavAudioFormat wav;
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, samples);
    }
    return buffer;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}

/** The delay at which output[from, to) of a channel is its input sample for sample (to the 24-bit
    quantisation), searched from 0 to `maxLag`, silent samples left out (the mute after a pause);
    -1 when none matches or less than half of the window is heard. */
int exactDelay (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int ch, int from, int to, int maxLag)
{
    constexpr float tolerance = 1.0f / 8388608.0f;
    const float* o = out.getReadPointer (ch);
    const float* x = in.getReadPointer (ch);
    int heard = 0, start = -1;
    for (int i = from; i < to; ++i)
        if (o[i] != 0.0f)
        {
            ++heard;
            start = start < 0 ? i : start;
        }
    if (heard < (to - from) / 2)
        return -1;
    for (int lag = 0; lag <= std::min (maxLag, start); ++lag)
    {
        if (start - lag >= in.getNumSamples() || std::abs (o[start] - x[start - lag]) > tolerance)
            continue;
        int matching = 0;
        for (int i = from; i < to && i - lag < in.getNumSamples(); ++i)
            matching += o[i] != 0.0f && std::abs (o[i] - x[i - lag]) <= tolerance ? 1 : 0;
        if (matching == heard)
            return lag;
    }
    return -1;
}

class HostAudioStopTest : public SettingsFixture, public testing::WithParamInterface<Case>
{
};
} // namespace

TEST_P (HostAudioStopTest, BothChannelsAreBackAtTheReportedLatencyASecondAfterEachStop)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build is too slow to keep a real-time stream";
#endif
    const auto& c = GetParam();
    SignInServices services;
    if (! services.isReady())
        GTEST_SKIP() << services.why;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tessivar-audio-stops", "", false);
    ASSERT_TRUE (folder.createDirectory());
    std::vector<std::string> serverArgs { "--session" };
    if (c.serverOption != nullptr)
        serverArgs.emplace_back (c.serverOption);
    if (c.serverValue != nullptr)
        serverArgs.emplace_back (c.serverValue);
    AudioServerProcess server (serverArgs);
    SignedInUser signedIn ("stops@example.org", "stops-secret-1", server.getPort());
    ASSERT_TRUE (signedIn.web.isRunning());
    const auto log = folder.getChildFile ("plugin-log.txt");
    signedIn.settings.setAttribute ("delaySize", (int) c.delay);
    signedIn.settings.setAttribute ("format", (int) UserSettings::flac24at48k);
    signedIn.settings.setAttribute ("setServerAddr", "no");
    signedIn.settings.setAttribute ("logToFile", "yes");
    signedIn.settings.setAttribute ("logFileName", log.getFullPathName());
    signedIn.settings.setAttribute ("demoMode", "no");
    writeUserFile (signedIn.user.toString());

    // The stops, each at a block's start, with the blocks between them.
    const int between = (int) (playBetweenSeconds * rate) / c.block * c.block;
    std::vector<int> stopAt;
    juce::StringArray script;
    for (int i = 0; i < (int) std::size (stopsMs); ++i)
    {
        stopAt.push_back ((i + 1) * between);
        script.add (juce::String (stopAt.back()) + ":" + juce::String (stopsMs[i]) + (c.catchUp ? ":catch-up" : ":pace"));
    }
    const int total = ((int) std::size (stopsMs) + 1) * between;
    const auto inputFile = folder.getChildFile ("noise.wav"), outputFile = folder.getChildFile ("out.wav");
    const auto input = writeNoise (inputFile, total);

    const auto name = caseName ({ c, 0 });
    judgeReplayingStalls (name, 3, [&] {
        log.deleteFile();
        const auto run = runHeadlessHost (TESSIVAR_HEADLESS_HOST,
                                          { "--plugin", TESSIVAR_VST3_BUNDLE, "--input", inputFile.getFullPathName(), "--rate",
                                            juce::String (rate), "--block", juce::String (c.block), "--output",
                                            outputFile.getFullPathName(), "--realtime", "--connect-server", "0",
                                            "--connect-timeout", juce::String (scaledMs (30000)), "--audio-stop",
                                            script.joinIntoString (",") },
                                          scaledMs (30000) + total * 1000 / (int) rate + 40000);
        const auto logText = log.loadFileAsString();
        ASSERT_EQ (run.exitCode, 0) << run.output << logText.getLastCharacters (4000);
        ASSERT_EQ ((int) run.all ("audio stop").size(), (int) std::size (stopsMs)) << run.output;
        const int latency = run.first ("played")["latency"].getIntValue();
        ASSERT_GT (latency, 0) << run.output;
        const auto output = readWav (outputFile);
        ASSERT_EQ (output.getNumChannels(), 2);

        // Judged from a second after the blocks come again (caught up, the missed blocks came at
        // once: a second after them) to the next stop, or the end of the input.
        const int window = (int) (0.5 * rate);
        std::ostringstream table;
        for (size_t s = 0; s < stopAt.size(); ++s)
        {
            const int stopSamples = (int) (stopsMs[s] * rate / 1000.0);
            const int from = stopAt[s] + (c.catchUp ? stopSamples : 0) + (int) rate;
            const int to = std::min (s + 1 < stopAt.size() ? stopAt[s + 1] : total + latency, output.getNumSamples());
            table << "\n  after a stop of " << stopsMs[s] << " ms:";
            for (int ch = 0; ch < 2; ++ch)
            {
                table << " ch" << ch;
                for (int w = from; w + window <= to; w += window)
                {
                    const int lag = exactDelay (input, output, ch, w, w + window, 3 * latency);
                    table << " " << lag;
                    EXPECT_EQ (lag, latency) << "channel " << ch << ", the window from " << (w - stopAt[s]) * 1000 / (int) rate
                                             << " ms after a stop of " << stopsMs[s] << " ms began";
                }
            }
        }
        std::printf ("[ measured ] %s, latency %d, delay per half-second window:%s\n", name.c_str(), latency,
                     table.str().c_str());
        // Returned audio that comes late after a stop is no stream ahead of the input: a surplus
        // episode drops what arrives meanwhile (the newest audio, and any packet that repeats the
        // one before), and the channel plays early from then on.
        const auto lines = juce::StringArray::fromLines (logText);
        const auto surplus = std::count_if (lines.begin(), lines.end(), [] (const juce::String& l) {
            return l.contains (SessionText::returnSurplusDropped);
        });
        EXPECT_EQ (surplus, 0) << "a stop made returned audio count as a surplus";
    });
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Stops, HostAudioStopTest,
                          testing::Values (Case { UserSettings::delay150ms, 150, 64, true }, Case { UserSettings::delay150ms, 150, 64, false },
                                           Case { UserSettings::delay150ms, 150, 512, true }, Case { UserSettings::delay150ms, 150, 512, false },
                                           Case { UserSettings::delay340ms, 340, 64, true }, Case { UserSettings::delay340ms, 340, 64, false },
                                           Case { UserSettings::delay340ms, 340, 512, true }, Case { UserSettings::delay340ms, 340, 512, false },
                                           Case { UserSettings::delay600ms, 600, 64, true }, Case { UserSettings::delay600ms, 600, 64, false },
                                           Case { UserSettings::delay600ms, 600, 512, true }, Case { UserSettings::delay600ms, 600, 512, false },
                                           // The server's other readings, at the delay and block size that leave the least slack.
                                           Case { UserSettings::delay150ms, 150, 64, true, "--hold-while-stopped", nullptr, "_OutputStopsWithTheClient" },
                                           Case { UserSettings::delay150ms, 150, 64, false, "--hold-while-stopped", nullptr, "_OutputStopsWithTheClient" },
                                           Case { UserSettings::delay150ms, 150, 64, true, "--modify-queue", "at-once", "_QueueChangedAtOnce" },
                                           Case { UserSettings::delay150ms, 150, 64, false, "--modify-queue", "at-once", "_QueueChangedAtOnce" }),
                          caseName);

#endif
