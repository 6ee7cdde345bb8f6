// Batch runs of the offline engine against the stand-in audio server, started the way the batch
// window starts them: every result lands in the output folder under a name of its own and equals
// what the stand-in sent; a missing, refused or failed file ends the run at its item; nothing of
// the user's is ever replaced.
#include <gtest/gtest.h>

#include "helpers/BatchRoad.h"
#include "offline/OfflineTexts.h"

#include <functional>

using namespace tessivar::test;

namespace
{
/** Lists the files and starts the run as the window's Process does; false when the first file
    was refused (its item is then marked error and the run state is put back). */
bool startRun (Offline& offline, const std::vector<juce::File>& files)
{
    int before = 0;
    {
        const juce::ScopedLock sl (offline.batchLock);
        offline.batchFiles.clear();
        for (const auto& f : files)
            offline.batchFiles.push_back ({ f, 0 });
        offline.batchIndex = 0;
        before = offline.batchState.exchange (2);
        offline.batchFiles[0].status = 1;
    }
    if (offline.loadAudio (files[0]))
        return true;
    const juce::ScopedLock sl (offline.batchLock);
    offline.batchState = before;
    offline.batchFiles[0].status = 3;
    return false;
}

void expectResultIsWhatWasSent (const juce::File& result, const RiffWave& sent, int channels)
{
    SCOPED_TRACE (result.getFileName().toStdString());
    const auto got = RiffWave::read (result);
    ASSERT_EQ (got.error, "");
    ASSERT_EQ (sent.error, "");
    EXPECT_EQ (got.bits, 24);
    ASSERT_EQ (got.channels, channels);
    ASSERT_GT (sent.samples.size(), 0u);
    for (size_t c = 0; c < (size_t) channels; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        ASSERT_LT (c, sent.samples.size());
        EXPECT_EQ (got.samples[c].size(), sent.samples[c].size());
        EXPECT_TRUE (got.samples[c] == sent.samples[c]);
    }
}
} // namespace

// One table of runs. Each row lists its inputs, may prepare the road before the start and act
// once the run is going, and names the items' end statuses, the results in the desktop folder in
// the order the stand-in sent them (with their channel counts), the engine's end state and the
// end value of batchState.
TEST (OfflineBatchTest, RunsEndWithEveryResultInPlaceOrAtTheFailedItem)
{
    struct Result
    {
        const char* name;
        int channels;
    };
    struct Run
    {
        const char* name;
        std::vector<const char*> inputs;
        std::vector<int> statuses;
        std::vector<Result> results;
        Offline::State end;
        int batchState = 3;
        std::function<void (BatchRoad&)> before = {}, during = {};
    };
    const juce::String usersOwn = "the user's own take";
    const std::vector<Run> runs {
        { "three files, no folder chosen", { "one", "two", "three" }, { 2, 2, 2 },
          { { "one-morlade.wav", 2 }, { "two-morlade.wav", 2 }, { "three-morlade.wav", 2 } }, Offline::PROCESSED },
        { "the second file deleted mid-run", { "one", "two", "three" }, { 2, 3, 0 }, { { "one-morlade.wav", 2 } },
          Offline::PROCESSED, 3, {}, [] (BatchRoad& r) { ASSERT_TRUE (r.input ("two").deleteFile()); } },
        { "the same file twice beside a user's file of a result's name", { "take", "take", "song" }, { 2, 2, 2 },
          { { "take-morlade.wav", 2 }, { "take-morlade (2).wav", 2 }, { "song-morlade (2).wav", 2 } }, Offline::PROCESSED, 3,
          [&] (BatchRoad& r) { ASSERT_TRUE (r.desktop.getChildFile ("song-morlade.wav").replaceWithText (usersOwn)); } },
        { "a mono file, then a stereo one", { "mono", "stereo" }, { 2, 2 },
          { { "mono-morlade.wav", 1 }, { "stereo-morlade.wav", 2 } }, Offline::PROCESSED },
        { "a read-only output folder", { "one", "two" }, { 3, 0 }, {}, Offline::PROCESSED, 3,
          [] (BatchRoad& r) { ASSERT_TRUE (r.readOnlyForSession (r.desktop)); } },
        { "a first file that cannot be loaded", { "bad", "one" }, { 3, 0 }, {}, Offline::IDLE, 0 },
        { "the runaway channel fault on the second file", { "one", "two", "three" }, { 2, 3, 0 },
          { { "one-morlade.wav", 2 } }, Offline::IDLE, 3,
          [] (BatchRoad& r) { ASSERT_TRUE (r.s.server.control ("offline-result-fault runaway 2")); } },
    };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        BatchRoad road;
        ASSERT_TRUE (road.connected);
        auto& offline = road.s.session.offline;
        std::vector<juce::File> files;
        for (const auto* name : run.inputs)
            files.push_back (road.input (name));
        if (run.before)
            run.before (road);
        const auto userFile = road.desktop.getChildFile ("song-morlade.wav");
        const bool hadUserFile = userFile.existsAsFile();

        const bool started = startRun (offline, files);
        EXPECT_EQ (started, run.batchState != 0);
        if (started && run.during)
            run.during (road);
        ASSERT_TRUE (road.waitForEnd());
        road.writable();

        EXPECT_EQ (road.statuses(), run.statuses);
        EXPECT_EQ (offline.batchState.load(), run.batchState);
        EXPECT_TRUE (pumpUntil ([&] { return offline.getState() == run.end && ! offline.isWorkerRunning(); }));
        EXPECT_EQ (road.texts.count (OfflineText::batchDone), started ? 1 : 0);

        juce::StringArray expectedNames;
        for (const auto& r : run.results)
            expectedNames.add (r.name);
        if (hadUserFile)
            expectedNames.add (userFile.getFileName());
        expectedNames.sort (false);
        EXPECT_EQ (road.desktopWaves().joinIntoString ("|"), expectedNames.joinIntoString ("|"));
        for (size_t n = 0; n < run.results.size(); ++n)
            expectResultIsWhatWasSent (road.desktop.getChildFile (run.results[n].name), road.sent ((int) n + 1),
                                       run.results[n].channels);
        if (hadUserFile)
        {
            EXPECT_EQ (userFile.loadFileAsString(), usersOwn) << "left byte for byte";
        }
    }
}

// A lost connection closes the run: the list is emptied, batchState is 0, "batch done" is told,
// and after a reconnect the engine is IDLE with no run.
TEST (OfflineBatchTest, ALostConnectionClosesTheRun)
{
    BatchRoad road;
    ASSERT_TRUE (road.connected);
    auto& offline = road.s.session.offline;
    ASSERT_TRUE (startRun (offline, { road.input ("one"), road.input ("two") }));
    road.s.session.disconnect();
    ASSERT_TRUE (road.waitForEnd());
    EXPECT_EQ (offline.batchState.load(), 0);
    EXPECT_TRUE (road.statuses().empty());
    EXPECT_TRUE (pumpUntil ([&] { return road.texts.count (OfflineText::batchDone) == 1; }));
    EXPECT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::DISCONNECTED && ! offline.isWorkerRunning(); }));

    ASSERT_TRUE (road.s.connect());
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    EXPECT_EQ (offline.batchState.load(), 0);
    EXPECT_TRUE (road.desktopWaves().isEmpty());
}
