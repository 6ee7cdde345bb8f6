// The built plug-in in the headless host, in real time at small host blocks, with every core of
// the machine kept busy meanwhile: a block that comes a few milliseconds late, or blocks that
// come in bursts, are not a host that stopped. Twenty seconds of noise play through the
// stand-in server's echo (FLAC 24-bit at the host's rate, so that the echo is the input to its
// quantisation) with no pause detected and an output that is the input at the reported latency,
// with no silent stretch from the playout's start to the end. A try in which the machine held the
// host's audio thread back for as long as the pause detector waits, or held a thread of the stream
// back while the stream came late, says so and is played again.
#include <gtest/gtest.h>

#include "helpers/AudioServerProcess.h"
#include "helpers/BusyCores.h"
#include "helpers/HeadlessHostRun.h"
#include "helpers/SettingsFixture.h"
#include "helpers/SignedInUser.h"
#include "helpers/SlowBuild.h"
#include "helpers/StallWatch.h"
#include "session/Session.h"
#include "settings/UserSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <pthread.h>
#include <random>
#include <thread>
#include <vector>

#if defined(TESSIVAR_HEADLESS_HOST) && defined(TESSIVAR_VST3_BUNDLE)

namespace
{
using namespace tessivar::test;

struct Case
{
    double rate;
    int block;
    UserSettings::Format format; // FLAC 24-bit at the host's rate
};

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return std::to_string ((int) (info.param.rate / 100.0)) + "_" + std::to_string (info.param.block);
}

void PrintTo (const Case& c, std::ostream* os) { *os << c.rate << " Hz, " << c.block << "-sample blocks"; }

juce::AudioBuffer<float> writeNoise (const juce::File& file, int samples, double rate)
{
    std::mt19937 rng (99);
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

/** A log line's time ("[DD:HH:MM:SS.mmm]...", local time) in milliseconds since the epoch, taking
    this month for the day; -1 when the line does not start with one. */
int64_t logLineMs (const juce::String& line)
{
    const auto stamp = line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
    const auto fields = juce::StringArray::fromTokens (stamp.replaceCharacter ('.', ':'), ":", {});
    if (! line.startsWith ("[") || fields.size() != 5)
        return -1;
    const auto now = juce::Time::getCurrentTime();
    return juce::Time (now.getYear(), now.getMonth(), fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(),
                       fields[3].getIntValue(), fields[4].getIntValue(), true)
        .toMilliseconds();
}

/** What the output holds against the input delayed by `latency`, from the first heard sample. */
struct Comparison
{
    int firstHeard = -1;     // output index
    int mismatches = 0;      // heard samples that are not the input's, either channel
    int silentStretches = 0; // runs of at least a millisecond of silence after the first heard sample
    double silentMs = 0.0;
    int firstSilent = -1; // output index of the first such run
};

Comparison compare (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int latency, double rate)
{
    Comparison c;
    const int end = std::min (out.getNumSamples(), in.getNumSamples() + latency);
    const int minRun = (int) (rate / 1000.0);
    constexpr float quantum = 1.0f / 8388608.0f; // 24 bits
    int run = 0;
    const auto endRun = [&] (int at) {
        if (run >= minRun)
        {
            ++c.silentStretches;
            c.silentMs += 1000.0 * run / rate;
            if (c.firstSilent < 0)
                c.firstSilent = at - run;
        }
        run = 0;
    };
    for (int i = latency; i < end; ++i)
    {
        const float l = out.getSample (0, i), r = out.getSample (1, i);
        const bool silent = l == 0.0f && r == 0.0f;
        if (c.firstHeard < 0)
        {
            if (silent)
                continue;
            c.firstHeard = i;
        }
        if (silent)
        {
            ++run;
            continue;
        }
        endRun (i);
        for (int ch = 0; ch < 2; ++ch)
            if (std::abs (out.getSample (ch, i) - in.getSample (ch, i - latency)) > quantum)
                ++c.mismatches;
    }
    endRun (end);
    return c;
}

class SmallBlockPlayTest : public SettingsFixture, public testing::WithParamInterface<Case>
{
};
} // namespace

TEST_P (SmallBlockPlayTest, PlaysTwentySecondsOnABusyMachineWithoutAPauseOrASilentStretch)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build is too slow to keep a real-time stream";
#endif
    const auto& c = GetParam();
    SignInServices services;
    if (! services.isReady())
        GTEST_SKIP() << services.why;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tessivar-small-blocks", "", false);
    ASSERT_TRUE (folder.createDirectory());
    AudioServerProcess server ({ "--session" });
    SignedInUser signedIn ("blocks@example.org", "blocks-secret-1", server.getPort());
    ASSERT_TRUE (signedIn.web.isRunning());
    const auto log = folder.getChildFile ("plugin-log.txt");
    signedIn.settings.setAttribute ("delaySize", (int) UserSettings::delay150ms);
    signedIn.settings.setAttribute ("format", (int) c.format);
    signedIn.settings.setAttribute ("setServerAddr", "no");
    signedIn.settings.setAttribute ("logToFile", "yes");
    signedIn.settings.setAttribute ("logFileName", log.getFullPathName());
    signedIn.settings.setAttribute ("demoMode", "no");
    writeUserFile (signedIn.user.toString());

    constexpr double seconds = 20.0;
    constexpr int tries = 3;
    const auto inputFile = folder.getChildFile ("noise.wav"), outputFile = folder.getChildFile ("out.wav");
    const auto input = writeNoise (inputFile, (int) (seconds * c.rate), c.rate);

    for (int attempt = 1; attempt <= tries; ++attempt)
    {
        SCOPED_TRACE ("try " + std::to_string (attempt));
        log.deleteFile();
        HostRun run;
        std::optional<StallWatch> watch; // every thread but the load's
        {
            BusyCores busy;
            watch.emplace (25.0, 100.0, BusyCores::threadName);
            run = runHeadlessHost (TESSIVAR_HEADLESS_HOST,
                                   { "--plugin", TESSIVAR_VST3_BUNDLE, "--input", inputFile.getFullPathName(), "--rate",
                                     juce::String (c.rate), "--block", juce::String (c.block), "--output",
                                     outputFile.getFullPathName(), "--realtime", "--connect-server", "0",
                                     "--connect-timeout", juce::String (scaledMs (30000)) },
                                   scaledMs (30000) + (int) (seconds * 1000.0) + 30000);
            watch->stop();
        }
        const auto logText = log.loadFileAsString();
        ASSERT_EQ (run.exitCode, 0) << run.output << logText.getLastCharacters (4000);
        const auto played = run.first ("played");
        const int latency = played["latency"].getIntValue();
        ASSERT_GT (latency, 0) << run.output;

        const auto output = readWav (outputFile);
        ASSERT_EQ (output.getNumChannels(), 2);
        const auto found = compare (input, output, latency, c.rate);
        const auto lines = juce::StringArray::fromLines (logText);
        const auto countLines = [&] (const char* ending) {
            return (int) std::count_if (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.endsWith (ending); });
        };
        // A pause the host came back from: the one after its last block (it stops calling) is not.
        const int pauses = countLines (" resuming");
        const int underflows = countLines (" client underflow");
        // A stall near each underflow (the log's time of it comes from the message thread, which
        // may itself have been the one held); nothing when one underflow had none near it.
        std::string streamStall;
        for (const auto& line : lines)
            if (line.endsWith (" client underflow"))
            {
                const auto near = watch->describeNear (logLineMs (line), 600.0, 250.0);
                if (near.empty())
                {
                    streamStall.clear();
                    break;
                }
                if (streamStall.empty())
                    streamStall = near;
            }
        const double hostGapMs = played["block_gap_ms_max"].getDoubleValue();
        std::printf ("[ figures ] %.1f kHz / %d: pauses %d, silent stretches %d (%.0f ms), underflows %d, mismatched samples "
                     "%d, first heard at %.2f s; the host's longest gap between two blocks %.1f ms (at %s s), its wait "
                     "overslept by up to %s ms; %s\n",
                     c.rate / 1000.0, c.block, pauses, found.silentStretches, found.silentMs, underflows, found.mismatches,
                     found.firstHeard / c.rate, hostGapMs, played["block_gap_max_at"].toRawUTF8(),
                     played["oversleep_ms_max"].toRawUTF8(),
                     watch->met() ? ("the worst stall: " + watch->describe()).c_str() : "no thread stalled");

        // Two machine stalls make a try that cannot show what late blocks do, and it is played
        // again. The host's audio thread runs ahead of ordinary threads: a machine that held it
        // back for as long as the pause detector waits made the host stop calling for that long,
        // and a pause is what the plug-in must make of it. The stream's other threads (the host's
        // message thread, the Session's network threads, the stand-in server) have less than half the
        // delay in hand: a machine that held one of them back made the return come late, and an
        // underflow (a silent stretch, then the input at the latency again) is what the plug-in
        // must make of that. When every try met one the case says so and judges nothing (a try
        // without one is always judged).
        const bool faulty = pauses > 0 || found.silentStretches > 0 || found.mismatches > 0;
        std::string stall;
        if (hostGapMs >= Session::pauseFloorMs)
            stall = "the machine held the host's audio thread " + juce::String (hostGapMs, 1).toStdString()
                    + " ms between two blocks (the pause detector waits " + std::to_string (Session::pauseFloorMs) + " ms)";
        else if (underflows > 0 && pauses == 0 && ! streamStall.empty())
            stall = streamStall + ", and the stream came late";
        if (faulty && ! stall.empty())
        {
            std::printf ("stall: %s; try %d of %d%s\n", stall.c_str(), attempt, tries, attempt < tries ? ", played again" : "");
            if (attempt < tries)
                continue;
            folder.deleteRecursively();
            GTEST_SKIP() << "every try met a machine stall: late blocks could not be shown on this machine now";
        }

        const auto context = [&] (const char* ending) {
            juce::String text;
            for (int i = 0, shown = 0; i < lines.size() && shown < 4; ++i)
                if (lines[i].endsWith (ending))
                {
                    ++shown;
                    for (int j = std::max (0, i - 4); j <= i; ++j)
                        text << lines[j] << "\n";
                }
            return text;
        };
        EXPECT_EQ (pauses, 0) << "the Session took the host for stopped:\n"
                              << context (" resuming");
        EXPECT_EQ (found.silentStretches, 0) << "the first at " << found.firstSilent / c.rate << " s of the output\n"
                                             << context (" client underflow");
        EXPECT_EQ (found.mismatches, 0) << "the output is not the input at the latency of " << latency;
        ASSERT_GE (found.firstHeard, 0) << "the output is silent";
        EXPECT_LT (found.firstHeard - latency, (int) (3.0 * c.rate)) << "the playout started late";
        break;
    }
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (SmallBlocks, SmallBlockPlayTest,
                          testing::Values (Case { 48000.0, 64, UserSettings::flac24at48k },
                                           Case { 96000.0, 64, UserSettings::flac24at96k },
                                           Case { 96000.0, 128, UserSettings::flac24at96k },
                                           Case { 44100.0, 32, UserSettings::flac24at44k }),
                          caseName);

#endif
