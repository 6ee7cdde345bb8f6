// The whole offline road in process: the processor's Session with a scripted play head beside the
// stand-in audio server; a take is captured, processed and received into the result file, which
// a RIFF parser of the test's own reads back sample by sample.
#include <gtest/gtest.h>

#include "helpers/OfflineResultRoad.h"
#include "helpers/RiffWave.h"
#include "offline/OfflineChanIn.h"
#include "offline/OfflineTexts.h"

using namespace tessivar::test;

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
