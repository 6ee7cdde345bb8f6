// Wave files loaded into the offline engine: the checks that refuse a file before anything
// changes, the upload thread's blocks, its ends (complete, cancelled, disconnected), and what the
// stand-in audio server decodes of each kind of file.
#include <gtest/gtest.h>

#include "codec/Codec.h"
#include "helpers/LogCapture.h"
#include "helpers/OfflineCommands.h"
#include "helpers/RecordingSender.h"
#include "helpers/RiffWave.h"
#include "helpers/ServerSession.h"
#include "helpers/MessagePump.h"
#include "helpers/SessionThreadHold.h"
#include "helpers/SlowBuild.h"
#include "helpers/WavFixtures.h"
#include "offline/Offline.h"
#include "offline/OfflineTexts.h"
#include "session/SessionTexts.h"

#include <functional>
#include <set>

using namespace tessivar::test;
using Msg = ClientAudio::msg_base;
using Cmd = ClientAudio::msg_offline;

namespace
{
juce::File scratchFolder (const juce::String& name)
{
    auto folder = juce::File (juce::String (std::getenv ("TMPDIR"))).getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

struct TextLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& t) override
    {
        std::lock_guard<std::mutex> l (lock);
        texts.push_back (t.toStdString());
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> l (lock);
        return texts;
    }
    std::mutex lock;
    std::vector<std::string> texts;
};

void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** A RecordingSender that notes, at every OFFLINE_AUDIO write, how many samples the engine had
    pushed into the first upload channel by then: the upload's block boundaries. */
class BlockWatchingSender : public RecordingSender
{
public:
    BlockWatchingSender() : RecordingSender (false) {}
    std::function<uint64_t()> pushed;
    std::mutex lock;
    std::set<uint64_t> seen;

protected:
    bool writeFrame (const juce::MemoryBlock& payload) override
    {
        Msg m;
        m.ParseFromArray (payload.getData(), (int) payload.getSize());
        if (m.msg_type() == Msg::OFFLINE_AUDIO && m.offline_audio().channel() == 0 && pushed)
        {
            const std::lock_guard<std::mutex> l (lock);
            seen.insert (pushed());
        }
        return RecordingSender::writeFrame (payload);
    }
};

/** An engine on a 48 kHz stereo host with a recording Sender, connected. */
struct LoadEngine
{
    LoadEngine() : offline (nullptr)
    {
        offline.addActionListener (&texts);
        sender->start();
        offline.setSender (sender);
        offline.setCaptureQueueCapacity (1 << 16);
        offline.reset (2, 2, 48000.0);
        offline.processEvent (Offline::CONNECT);
    }

    ~LoadEngine()
    {
        offline.removeActionListener (&texts);
        offline.setSender (nullptr);
    }

    /** The OFFLINE commands written, in order, each as its number and 'n' (at once by the
        caller), 'q' (queued) or 'w' (at once by a worker). */
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        for (const auto& w : sender->writes())
            if (w.type == Msg::OFFLINE)
            {
                Msg m;
                m.ParseFromString (w.payload);
                out.push_back (std::to_string ((int) m.offline().cmd()) + (w.thread == caller ? 'n' : w.queued ? 'q' : 'w'));
            }
        return out;
    }

    bool workerEnds() { return waitUntil ([this] { return ! offline.isWorkerRunning(); }, 10000); }

    /** What one channel's packets decode to. */
    std::vector<float> uploaded (int channel)
    {
        Codec codec (48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
        std::vector<float> out;
        for (const auto& w : sender->writes())
            if (w.type == Msg::OFFLINE_AUDIO)
            {
                Msg m;
                m.ParseFromString (w.payload);
                if (m.offline_audio().channel() != channel)
                    continue;
                std::vector<float> part;
                codec.Decode (m.offline_audio().data().data(), (int) m.offline_audio().data().size(), part);
                out.insert (out.end(), part.begin(), part.end());
            }
        return out;
    }

    LogCapture log;
    TextLog texts;
    std::thread::id caller = std::this_thread::get_id();
    std::shared_ptr<BlockWatchingSender> sender = std::make_shared<BlockWatchingSender>();
    Offline offline;
};

/** The stand-in's record lines of the client's OFFLINE commands with the number. */
std::vector<std::string> commandLines (ServerSession& s, int cmd)
{
    return s.server.recordLinesWith ({ "\"dir\":\"in\"", "\"type\":\"OFFLINE\"", "\"cmd\":" + std::to_string (cmd) + "," });
}
} // namespace

//==============================================================================
// One table of files through loadAudio against the stand-in server on a 48 kHz stereo host. An
// accepted file is uploaded whole (the stand-in's per-channel counts and the 24-bit file it makes
// of the upload), answered with 3 and cancelled; a refused one leaves the engine as it was, and
// its text reaches the Session's listeners as the Session's own.
TEST (OfflineLoadTest, EveryKindOfFileThroughTheStandIn)
{
    const auto uploads = scratchFolder ("offline-loads");
    const auto files = scratchFolder ("offline-load-files");
    ServerSession s ({ "--offline-dir", uploads.getFullPathName().toStdString(), "--offline-answer-ms", "20" });
    s.session.setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (s.connect());
    s.session.reset (true);
    auto& offline = s.session.offline;

    enum Expect
    {
        accepted,
        format,
        count
    };
    struct Row
    {
        std::string name;
        std::function<WavFixture (const juce::File&)> make;
        Expect expect;
        int rate = 48000;
        int resultChannels = 0; // processed too, into a result of this many channels
    };
    auto raw = [] (RawWav r) {
        return [r] (const juce::File& f) { return r.write (f) ? WavFixture { f, {} } : WavFixture {}; };
    };
    auto framework = [] (int channels, int rate, int bits, int frames) {
        return [=] (const juce::File& f) { return makeWav (f, channels, rate, bits, frames, (unsigned) (bits + frames)); };
    };
    RawWav notRiff;
    notRiff.riff = "RIFX";
    RawWav noChannels;
    noChannels.channels = 0;
    RawWav noRate;
    noRate.rate = 0;
    RawWav float64;
    float64.format = 3;
    float64.bits = 64;
    float64.data.assign (64, 0);
    RawWav adpcm;
    adpcm.format = 2;
    adpcm.bits = 4;
    adpcm.data.assign (64, 0);
    RawWav mulaw;
    mulaw.format = 7;
    mulaw.bits = 8;
    mulaw.data.assign (64, 0x7f);
    RawWav odd, huge, threeChannels;
    odd.rate = 96001;
    huge.rate = 700000;
    odd.data.assign (64, 0);
    huge.data.assign (64, 0);
    threeChannels.channels = 3;
    threeChannels.data.assign (60, 0);

    // A data chunk that claims 5000 frames of which the file holds 1000 (16-bit stereo).
    auto cutOff = [] (const juce::File& f) {
        WavFixture out { f, { std::vector<int32_t> (1000), std::vector<int32_t> (1000) } };
        RawWav r;
        r.channels = 2;
        r.claimedDataBytes = 5000 * 4;
        for (int i = 0; i < 1000; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const int k = (i * 37 + c * 1001) % 65536 - 32768;
                out.expected24[(size_t) c][(size_t) i] = k * 256;
                r.data.push_back ((unsigned char) (k & 0xff));
                r.data.push_back ((unsigned char) ((k >> 8) & 0xff));
            }
        return r.write (f) ? out : WavFixture {};
    };

    const std::vector<Row> rows {
        { "0 samples", framework (2, 48000, 24, 0), accepted, 48000, 2 },
        { "mono on a stereo host", framework (1, 44100, 16, 5000), accepted, 44100, 1 },
        { "stereo after a mono one", framework (2, 48000, 24, 3000), accepted },
        { "40000 samples", framework (2, 48000, 24, 40000), accepted },
        { "8-bit", framework (2, 48000, 8, 2000), accepted },
        { "16-bit", framework (2, 48000, 16, 2000), accepted },
        { "24-bit", framework (2, 96000, 24, 2000), accepted, 96000 },
        { "32-bit integer", [] (const juce::File& f) { return makeInt32Wav (f, 2, 2000); }, accepted },
        { "32-bit float", framework (2, 48000, 32, 2000), accepted },
        { "not RIFF", raw (notRiff), format },
        { "0 channels", raw (noChannels), format },
        { "rate 0", raw (noRate), format },
        { "64-bit float", raw (float64), format },
        { "ADPCM", raw (adpcm), format },
        { "mu-law", raw (mulaw), format },
        { "96001 Hz", raw (odd), format },
        { "700000 Hz", raw (huge), format },
        { "more channels than the host has inputs", raw (threeChannels), count },
        { "data chunk longer than the file", cutOff, accepted },
    };

    int uploadNumber = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto fixture = row.make (files.getChildFile (juce::String (row.name).replaceCharacter (' ', '_') + ".wav"));
        ASSERT_TRUE (fixture.file.existsAsFile());
        ASSERT_EQ (offline.getState(), Offline::IDLE);
        const auto startsBefore = commandLines (s, 1).size();
        const int formatFails = s.broadcasts.count (SessionText::fileLoadFailFormat);
        const int countFails = s.broadcasts.count (SessionText::fileLoadFail);
        s.log.clear();

        if (row.expect != accepted)
        {
            bool loaded = true;
            EXPECT_NO_THROW (loaded = offline.loadAudio (fixture.file));
            EXPECT_FALSE (loaded);
            EXPECT_TRUE (pumpUntil ([&] {
                return s.broadcasts.count (row.expect == format ? SessionText::fileLoadFailFormat : SessionText::fileLoadFail)
                       == (row.expect == format ? formatFails : countFails) + 1;
            }));
            EXPECT_EQ (offline.getState(), Offline::IDLE);
            EXPECT_EQ (offline.getNumInputChannels(), 2);
            EXPECT_EQ (offline.getCaptureRate(), 48000.0);
            EXPECT_FALSE (offline.isWorkerRunning());
            EXPECT_EQ (offline.getCaptureChannel (0), nullptr);
            s.drain();
            EXPECT_EQ (commandLines (s, 1).size(), startsBefore) << "nothing reaches the server";
            continue;
        }

        ASSERT_TRUE (offline.loadAudio (fixture.file));
        ++uploadNumber;
        ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::CAPTURED; }, 20000))
            << "the server's offline commands: " << ::testing::PrintToString (s.server.recordLinesWith ({ "\"type\":\"OFFLINE\"" }));

        const auto upload = "\"upload\":" + std::to_string (uploadNumber) + ",";
        const auto start = s.server.recordLinesWith ({ "\"type\":\"OFFLINE\"", "\"cmd\":1,", upload });
        ASSERT_EQ (start.size(), 1u);
        EXPECT_NE (start[0].find ("\"capture_rate\":" + std::to_string (row.rate)), std::string::npos) << start[0];
        const auto end = s.server.recordLinesWith ({ "\"type\":\"OFFLINE\"", "\"cmd\":2,", upload });
        ASSERT_EQ (end.size(), 1u);
        const auto& expected = fixture.expected24;
        std::string frames = "\"frames\":[";
        for (size_t c = 0; c < expected.size() && ! expected[c].empty(); ++c)
            frames += (c > 0 ? "," : "") + std::to_string (expected[c].size());
        EXPECT_NE (end[0].find (frames + "]"), std::string::npos) << end[0];

        if (! expected[0].empty())
        {
            const auto wav = RiffWave::read (uploads.getChildFile ("upload-1-" + juce::String (uploadNumber) + ".wav"));
            EXPECT_EQ (wav.rate, row.rate);
            ASSERT_EQ (wav.samples.size(), expected.size()) << "one channel each way";
            for (size_t c = 0; c < expected.size(); ++c)
            {
                SCOPED_TRACE (c);
                ASSERT_EQ (wav.samples[c].size(), expected[c].size());
                int mismatches = 0, first = -1;
                for (size_t i = 0; i < expected[c].size(); ++i)
                    if (wav.samples[c][i] != expected[c][i] && mismatches++ == 0)
                        first = (int) i;
                EXPECT_EQ (mismatches, 0) << "first at " << first;
            }
        }

        if (row.resultChannels > 0)
        {
            // The stand-in sends as many channels as the host has outputs; the result keeps the
            // file's channels, each the upload's own samples back.
            offline.outputRate = row.rate;
            offline.processEvent (Offline::START_PROCESSING);
            ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::PROCESSED; }, 20000));
            const auto result = RiffWave::read (offline.getProcessedFile());
            EXPECT_EQ (result.error, "");
            EXPECT_TRUE (result.isPcm());
            EXPECT_EQ (result.bits, 24);
            EXPECT_EQ (result.rate, row.rate);
            ASSERT_EQ (result.channels, row.resultChannels);
            for (size_t c = 0; c < expected.size() && c < result.samples.size(); ++c)
                EXPECT_EQ (result.samples[c], expected[c]) << "channel " << c;
        }
        EXPECT_EQ (s.log.countStartingWith (std::string (" ") + OfflineText::loadShortData),
                   row.name == "data chunk longer than the file" ? 1 : 0);

        // Back to IDLE; the Session's reset that follows gives the engine the host's inputs again.
        offline.processEvent (Offline::CANCEL);
        ASSERT_TRUE (pumpUntil ([&] { return offline.getNumInputChannels() == 2 && offline.getCaptureRate() == 48000.0; }));
        s.drain();
    }
    EXPECT_EQ (s.broadcasts.count (SessionText::fileLoadFailFormat), 8);
    EXPECT_EQ (s.broadcasts.count (SessionText::fileLoadFail), 1);
    EXPECT_TRUE (s.server.recordLinesWith ({ "\"type\":\"OFFLINE_AUDIO\"", "\"upload\":1," }).empty())
        << "an empty file uploads nothing";
    s.disconnect();
}

// A connection lost in the middle of a load: the Session's reset joins the upload thread, and
// nothing is left running.
TEST (OfflineLoadTest, ALostConnectionEndsTheUpload)
{
    const auto files = scratchFolder ("offline-load-lost");
    ServerSession s;
    s.session.setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (s.connect());
    s.session.reset (true);
    ASSERT_TRUE (s.server.control ("offline-drop-after 20"));
    // 200 blocks: at least two seconds of upload, far longer than noticing the loss takes.
    const auto fixture = makeWav (files.getChildFile ("long.wav"), 1, 48000, 16, Offline::uploadBlockSamples * 200);
    ASSERT_TRUE (s.session.offline.loadAudio (fixture.file));
    ASSERT_TRUE (pumpUntil ([&] { return s.session.getConnectionState() == Session::notConnected; }, 10000));
    ASSERT_TRUE (pumpUntil ([&] { return s.log.countStartingWith (" offline, reset, state: DISCONNECTED") > 0; }, 5000));
    EXPECT_FALSE (s.session.offline.isWorkerRunning());
    EXPECT_EQ (s.session.offline.getState(), Offline::DISCONNECTED);
    EXPECT_EQ (s.log.count (" offline, received event: LOAD_STOP"), 0);
}

//==============================================================================
// A 40000-sample file goes out in blocks of 16384, 16384 and 7232 samples, each read, encoded
// and sent before the next; the encoder's tail follows the last block and command 2 ends it.
TEST (OfflineLoadTest, AFileGoesOutInBlocksAndEndsWithCommandTwo)
{
    const auto files = scratchFolder ("offline-load-blocks");
    LoadEngine engine;
    engine.sender->pushed = [&] {
        const auto chan = engine.offline.getCaptureChannel (0);
        return chan != nullptr ? chan->pushed.load() : (uint64_t) 0;
    };
    const auto fixture = makeWav (files.getChildFile ("blocks.wav"), 2, 48000, 24, 40000);
    ASSERT_TRUE (engine.offline.loadAudio (fixture.file));
    EXPECT_EQ (engine.offline.getState(), Offline::LOADING);
    ASSERT_TRUE (engine.workerEnds());
    EXPECT_EQ (engine.offline.getState(), Offline::WAIT_FOR_CAPTURE_COMPLETE);
    {
        const std::lock_guard<std::mutex> l (engine.sender->lock);
        EXPECT_EQ (engine.sender->seen, (std::set<uint64_t> { 16384, 32768, 40000 }));
    }
    EXPECT_TRUE (sameCommands (engine.commands(), (std::vector<std::string> { "1n", "2w" })));
    EXPECT_EQ (engine.sender->writes().back().type, Msg::OFFLINE) << "command 2 follows every packet";
    const auto chan = engine.offline.getCaptureChannel (1);
    ASSERT_NE (chan, nullptr);
    EXPECT_EQ (chan->total.load(), 40000u);
    EXPECT_EQ (chan->sent.load(), 40000u);
    EXPECT_EQ (engine.uploaded (1).size(), 40000u);
}

// CANCEL while LOADING: IDLE with command 0 queued; the thread finishes its block and ends
// without LOAD_STOP and without command 2. A disconnect instead: the thread finds the engine
// DISCONNECTED at its next block, queues 0 itself and ends.
TEST (OfflineLoadTest, ACancelOrADisconnectEndsTheUploadWithoutCommandTwo)
{
    const auto files = scratchFolder ("offline-load-stop");
    const auto fixture = makeWav (files.getChildFile ("long.wav"), 2, 48000, 16, 48000 * 20);
    for (const auto event : { Offline::CANCEL, Offline::DISCONNECT })
    {
        SCOPED_TRACE (Offline::getEventName (event));
        LoadEngine engine;
        ASSERT_TRUE (engine.offline.loadAudio (fixture.file));
        ASSERT_TRUE (engine.sender->waitForWrites (10));
        engine.offline.processEvent (event);
        ASSERT_TRUE (engine.workerEnds()) << "it ends by itself";
        EXPECT_EQ (engine.offline.getState(), event == Offline::CANCEL ? Offline::IDLE : Offline::DISCONNECTED);
        ASSERT_TRUE (waitUntil ([&] { return engine.commands().size() == 2; }));
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        EXPECT_TRUE (sameCommands (engine.commands(), (std::vector<std::string> { "1n", "0q" })));
        EXPECT_EQ (engine.log.count (" offline, received event: LOAD_STOP"), 0);
        const auto chan = engine.offline.getCaptureChannel (0);
        ASSERT_NE (chan, nullptr);
        EXPECT_EQ (chan->pushed.load() % Offline::uploadBlockSamples, 0u) << "whole blocks only";
        EXPECT_LT (chan->pushed.load(), 48000u * 20u);
    }
}

// loadAudio during a capture is refused without touching the capture, which still uploads every
// sample; a running batch marks its current item and says "loading audio" first, also for a file
// it then refuses.
TEST (OfflineLoadTest, ALoadOutsideIdleIsRefusedAndABatchMarksItsItem)
{
    const auto files = scratchFolder ("offline-load-busy");
    const auto good = makeWav (files.getChildFile ("good.wav"), 2, 48000, 16, 1000);
    const auto bad = files.getChildFile ("bad.wav");
    bad.replaceWithText ("not a wave file");

    LoadEngine engine;
    engine.offline.processEvent (Offline::ARM);
    engine.offline.processEvent (Offline::PLAYBACK_START);
    std::vector<float> left (10000, 0.25f), right (10000, -0.5f);
    const float* channels[] = { left.data(), right.data() };
    engine.offline.capture (channels, 2, 0, 5000);
    EXPECT_FALSE (engine.offline.loadAudio (good.file));
    EXPECT_TRUE (engine.log.contains (" offline, load refused, state: CAPTURING"));
    engine.offline.capture (channels, 2, 5000, 10000);
    engine.offline.processEvent (Offline::PLAYBACK_STOP);
    ASSERT_TRUE (engine.workerEnds());
    EXPECT_EQ (engine.uploaded (0).size(), 10000u);
    EXPECT_EQ (engine.uploaded (1).size(), 10000u);
    EXPECT_TRUE (sameCommands (engine.commands(), (std::vector<std::string> { "1q", "2w" })));

    LoadEngine batch;
    batch.offline.batchFiles = { { bad, 0 }, { good.file, 0 } };
    batch.offline.batchState = 2;
    EXPECT_FALSE (batch.offline.loadAudio (bad));
    EXPECT_EQ (batch.offline.batchFiles[0].status, 1);
    batch.offline.batchIndex = 1;
    EXPECT_TRUE (batch.offline.loadAudio (good.file));
    EXPECT_EQ (batch.offline.batchFiles[1].status, 1);
    ASSERT_TRUE (batch.workerEnds());
    pump();
    EXPECT_EQ (batch.texts.all(), (std::vector<std::string> { OfflineText::offlineConnected, OfflineText::loadingAudio,
                                                              OfflineText::loadFailedFormat, OfflineText::loadingAudio,
                                                              OfflineText::loadStart, OfflineText::waitForCaptureComplete }));
}

// The host's format outlives a load. On a 48 kHz stereo host, with no reset of the Session in
// between: a stereo file after a mono one is accepted (as in a batch), and arming after a 44.1 kHz
// mono file prepares for the host: the take uploads two channels under command 1 with 48000.
TEST (OfflineLoadTest, TheHostsFormatOutlivesALoad)
{
    const auto files = scratchFolder ("offline-load-arm");
    const auto mono = makeWav (files.getChildFile ("mono.wav"), 1, 44100, 16, 3000);
    const auto stereo = makeWav (files.getChildFile ("stereo.wav"), 2, 48000, 16, 3000);
    LoadEngine engine;
    ASSERT_TRUE (engine.offline.loadAudio (mono.file));
    ASSERT_TRUE (engine.workerEnds());
    EXPECT_EQ (engine.offline.getNumInputChannels(), 1);
    EXPECT_EQ (engine.offline.getNumOutputChannels(), 1);
    EXPECT_EQ (engine.offline.getCaptureRate(), 44100.0);
    engine.offline.processEvent (Offline::CANCEL);
    ASSERT_TRUE (engine.offline.loadAudio (stereo.file));
    ASSERT_TRUE (engine.workerEnds());
    EXPECT_EQ (engine.offline.getNumInputChannels(), 2);

    ASSERT_TRUE (engine.offline.loadAudio (mono.file) == false); // not IDLE
    engine.offline.processEvent (Offline::CANCEL);
    ASSERT_TRUE (engine.offline.loadAudio (mono.file));
    ASSERT_TRUE (engine.workerEnds());
    engine.offline.processEvent (Offline::CANCEL);
    engine.sender->clearRecords();

    engine.offline.processEvent (Offline::ARM);
    EXPECT_EQ (engine.offline.getNumInputChannels(), 2);
    EXPECT_EQ (engine.offline.getNumOutputChannels(), 2);
    engine.offline.processEvent (Offline::PLAYBACK_START);
    std::vector<float> left (2000, 0.25f), right (2000, -0.5f);
    const float* channels[] = { left.data(), right.data() };
    engine.offline.capture (channels, 2, 0, 2000);
    engine.offline.processEvent (Offline::PLAYBACK_STOP);
    ASSERT_TRUE (engine.workerEnds());
    EXPECT_EQ (engine.uploaded (0).size(), 2000u);
    EXPECT_EQ (engine.uploaded (1).size(), 2000u);
    Msg start;
    for (const auto& w : engine.sender->writes())
        if (w.type == Msg::OFFLINE && start.ParseFromString (w.payload) && start.offline().cmd() == Cmd::OFFLINE_UPLOAD)
            break;
    EXPECT_EQ (start.offline().cmd(), Cmd::OFFLINE_UPLOAD);
    EXPECT_EQ (start.offline().capture_rate(), 48000);
}

// The Session's reset that a load asks for reaches the server before the file, even when it
// comes late (the Session's thread busy): the upload starts only after it.
TEST (OfflineLoadTest, TheUploadStartsAfterTheResetItsLoadAskedFor)
{
    const auto files = scratchFolder ("offline-load-after-reset");
    ServerSession s;
    s.session.setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (s.connect());
    s.session.reset (true);
    const auto fixture = makeWav (files.getChildFile ("short.wav"), 1, 48000, 16, Offline::uploadBlockSamples * 3);
    const auto resetsBefore = s.server.recordLinesWith ({ "\"dir\":\"in\"", "\"type\":\"AUDIO_CMD\"" }).size();
    {
        SessionThreadHold hold (s.session);
        ASSERT_TRUE (s.session.offline.loadAudio (fixture.file));
        pumpMessages (300); // "load start" reaches the Session's thread, which is busy
    }
    ASSERT_TRUE (pumpUntil ([&] { return s.session.offline.getState() == Offline::CAPTURED; }, scaledMs (20000)))
        << "state " << Offline::getStateName (s.session.offline.getState());

    const auto lines = s.server.recordLines();
    int firstUpload = -1, loadReset = -1;
    size_t resets = 0;
    for (int i = 0; i < (int) lines.size(); ++i)
    {
        const auto& l = lines[(size_t) i];
        if (l.find ("\"dir\":\"in\"") == std::string::npos)
            continue;
        if (firstUpload < 0 && l.find ("\"type\":\"OFFLINE_AUDIO\"") != std::string::npos)
            firstUpload = i;
        if (l.find ("\"type\":\"AUDIO_CMD\"") != std::string::npos && ++resets > resetsBefore && loadReset < 0)
            loadReset = i;
    }
    ASSERT_GE (firstUpload, 0);
    ASSERT_GE (loadReset, 0) << "the load's reset reached the server";
    EXPECT_LT (loadReset, firstUpload) << "the load's reset came after its upload had begun";
    s.disconnect();
}

// The stop of the last file asks the Session for a reset too, and its notice can still be on its
// way when the next load starts: that reset does not start the next upload, whose own reset
// reaches the server before its file.
TEST (OfflineLoadTest, OnlyTheLoadsOwnResetStartsItsUpload)
{
    const auto files = scratchFolder ("offline-load-own-reset");
    ServerSession s ({ "--offline-answer-ms", "20" });
    s.session.setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (s.connect());
    s.session.reset (true);
    auto& offline = s.session.offline;
    const auto first = makeWav (files.getChildFile ("first.wav"), 2, 48000, 16, 1000);
    const auto second = makeWav (files.getChildFile ("second.wav"), 2, 48000, 16, Offline::uploadBlockSamples * 2);
    ASSERT_TRUE (offline.loadAudio (first.file));
    ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::CAPTURED; }, scaledMs (20000)));
    s.drain();

    const auto resets = [&] { return s.server.recordLinesWith ({ "\"dir\":\"in\"", "\"type\":\"AUDIO_CMD\"" }).size(); };
    const auto before = resets();
    {
        SessionThreadHold stopHold (s.session);
        offline.processEvent (Offline::CANCEL); // "processing stop": the Session resets
        pumpMessages (100);                     // its handler waits behind stopHold
        SessionThreadHold loadHold (s.session, false);
        ASSERT_TRUE (offline.loadAudio (second.file));
        pumpMessages (100); // "load start"'s handler waits behind loadHold
        stopHold.release();
        ASSERT_TRUE (waitUntil ([&] { return resets() > before && loadHold.hasEntered(); }, scaledMs (5000)));
        std::this_thread::sleep_for (std::chrono::milliseconds (scaledMs (300))); // an upload would be under way
        EXPECT_TRUE (s.server.recordLinesWith ({ "\"type\":\"OFFLINE_AUDIO\"", "\"upload\":2," }).empty())
            << "the upload started on the last file's reset";
    }
    ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::CAPTURED; }, scaledMs (20000)))
        << "state " << Offline::getStateName (offline.getState());

    // The load's reset is the second after the stop (the end of the capture asks for another).
    const auto lines = s.server.recordLines();
    int firstAudio = -1, loadReset = -1;
    size_t seen = 0;
    for (int i = 0; i < (int) lines.size(); ++i)
    {
        const auto& l = lines[(size_t) i];
        if (firstAudio < 0 && l.find ("\"type\":\"OFFLINE_AUDIO\"") != std::string::npos && l.find ("\"upload\":2,") != std::string::npos)
            firstAudio = i;
        if (l.find ("\"dir\":\"in\"") != std::string::npos && l.find ("\"type\":\"AUDIO_CMD\"") != std::string::npos
            && ++seen == before + 2)
            loadReset = i;
    }
    ASSERT_GE (loadReset, 0) << "the stop's reset and the load's reached the server";
    ASSERT_GE (firstAudio, 0);
    EXPECT_LT (loadReset, firstAudio) << "the load's reset came after its upload had begun";
    s.disconnect();
}
