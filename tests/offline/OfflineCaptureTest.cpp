// A whole take in process: the processor's Session with a scripted play head beside the stand-in
// audio server, armed, ten seconds of stereo noise played in host blocks, stopped; what the
// server received is the input to the last sample.
#include <gtest/gtest.h>

#include "codec/SampleConverters.h"
#include "helpers/AudioPathHold.h"
#include "helpers/BlockGaps.h"
#include "helpers/ScriptedPlayHead.h"
#include "helpers/ServerSession.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/SlowBuild.h"
#include "offline/OfflineTexts.h"
#include "session/Equip.h"
#include "session/SessionTexts.h"

#include <fstream>
#include <random>
#include <thread>

using namespace tessivar::test;

namespace
{
struct OfflineTexts : juce::ActionListener
{
    void actionListenerCallback (const juce::String& t) override
    {
        std::lock_guard<std::mutex> l (lock);
        texts.push_back (t.toStdString());
    }
    bool has (const std::string& t)
    {
        std::lock_guard<std::mutex> l (lock);
        return std::find (texts.begin(), texts.end(), t) != texts.end();
    }
    std::mutex lock;
    std::vector<std::string> texts;
};

/** The samples of a 24-bit PCM WAV file as the integers it holds, channel by channel. */
std::vector<std::vector<int32_t>> readWav24 (const std::string& path, int& rate)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44)
        return {};
    auto u16 = [&] (size_t at) { return (int) (bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&] (size_t at) { return (uint32_t) (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | ((uint32_t) bytes[at + 3] << 24)); };
    const int channels = u16 (22);
    rate = (int) u32 (24);
    if (channels <= 0 || u16 (34) != 24)
        return {};
    const size_t frames = u32 (40) / (size_t) (3 * channels);
    std::vector<std::vector<int32_t>> out ((size_t) channels, std::vector<int32_t> (frames));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const size_t at = 44 + (i * (size_t) channels + (size_t) c) * 3;
            out[(size_t) c][i] = (int32_t) ((uint32_t) bytes[at] << 8 | (uint32_t) bytes[at + 1] << 16 | (uint32_t) bytes[at + 2] << 24) >> 8;
        }
    return out;
}
/** Whether the take met a machine stall that the Session rightly took for a host gone (see
    tessivar::test::takeMetAHostGoneStall): a take so dropped is never offered as captured, which
    is checked. */
bool capturedTakeMetAHostGoneStall (ServerSession& s, OfflineTexts& texts, double longestGapMs, int attempt, int attempts)
{
    if (longestGapMs < (double) Session::takeStallMs)
        return false;
    pumpUntil ([&] { return texts.has (OfflineText::offlineError) || s.session.offline.getState() == Offline::CAPTURED; },
               scaledMs (5000));
    const bool dropped = texts.has (OfflineText::offlineError);
    if (dropped)
    {
        EXPECT_NE (s.session.offline.getState(), Offline::CAPTURED);
    }
    return tessivar::test::takeMetAHostGoneStall (longestGapMs, dropped, attempt, attempts);
}

void endTake (ServerSession& s)
{
    s.session.offline.processEvent (Offline::CANCEL);
    s.processor.setPlayHead (nullptr);
    s.disconnect();
}

/** The server's decoded upload ("upload-1-1.wav" in `folder`, 24-bit stereo) holds `count`
    samples a channel, each the input's sample from `first` on, quantised to 24 bits. */
void expectUploadAsPlayed (const juce::File& folder, const std::vector<float> (&input)[2], int first, int count, int& wavRate)
{
    const auto wav = readWav24 (folder.getChildFile ("upload-1-1.wav").getFullPathName().toStdString(), wavRate);
    ASSERT_EQ (wav.size(), 2u);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        EXPECT_EQ (wav[(size_t) ch].size(), (size_t) count) << "uploaded against played";
        std::vector<int32_t> expected ((size_t) count);
        FloatToInt24SignExt32 (input[ch].data() + first, count, reinterpret_cast<unsigned char*> (expected.data()));
        int mismatches = 0, firstMismatch = -1;
        for (int i = 0; i < std::min (count, (int) wav[(size_t) ch].size()); ++i)
            if (wav[(size_t) ch][(size_t) i] != expected[(size_t) i] && mismatches++ == 0)
                firstMismatch = i;
        EXPECT_EQ (mismatches, 0) << "first at " << firstMismatch;
    }
}
} // namespace

TEST (OfflineCaptureTest, ATenSecondTakeReachesTheServerToTheLastSample)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, total = 480000;
    constexpr int attempts = 3;

    std::mt19937 rng (17);
    std::uniform_real_distribution<float> dist (-0.95f, 0.95f);
    std::vector<float> input[2] = { std::vector<float> (total), std::vector<float> (total) };
    for (auto& channel : input)
        for (auto& x : channel)
            x = dist (rng);

    // A machine that holds this thread back for longer than a host's hiccup makes the Session
    // take the host for gone, and the take is dropped: such a take says so and is played again.
    for (int attempt = 1;; ++attempt)
    {
        SCOPED_TRACE ("attempt " + std::to_string (attempt));
        const auto folder = juce::File (juce::String (std::getenv ("TMPDIR"))).getChildFile ("offline-uploads-" + juce::String (attempt));
        ASSERT_TRUE (folder.createDirectory());
        ServerSession s ({ "--offline-dir", folder.getFullPathName().toStdString(), "--offline-answer-ms", "50" });
        OfflineTexts offlineTexts;
        s.session.offline.addActionListener (&offlineTexts);
        ScriptedPlayHead playHead;
        s.processor.setPlayHead (&playHead);

        s.session.setHostSettings (rate, block, 2, 2);
        ASSERT_TRUE (s.connect());
        s.session.reset (true);
        s.session.offline.processEvent (Offline::ARM);
        ASSERT_EQ (s.session.offline.getState(), Offline::ARMED);

        // Played faster than real time: the queues hold the whole take anyway.
        juce::AudioBuffer<float> buffer (2, block);
        playHead.playing = true;
        BlockGaps gaps;
        for (int at = 0; at < total; at += block)
        {
            const int n = std::min (block, total - at);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input[ch].data() + at, n);
            gaps.blockStarts();
            s.session.processBlock (buffer, false);
            playHead.position += n;
            if (at == 0)
            {
                ASSERT_EQ (s.session.offline.getState(), Offline::CAPTURING);
            }
        }
        playHead.playing = false;
        buffer.setSize (2, block);
        buffer.clear();
        s.session.processBlock (buffer, false); // the stop block is not captured

        if (capturedTakeMetAHostGoneStall (s, offlineTexts, gaps.longest(), attempt, attempts))
        {
            s.session.offline.removeActionListener (&offlineTexts);
            endTake (s);
            ASSERT_LT (attempt, attempts) << "every attempt met a stall";
            continue;
        }
        ASSERT_TRUE (pumpUntil ([&] { return s.session.offline.getState() == Offline::CAPTURED; }, scaledMs (30000)));
        ASSERT_TRUE (pumpUntil ([&] { return offlineTexts.has (OfflineText::captureStop); }));
        EXPECT_FALSE (offlineTexts.has (OfflineText::offlineError));

        // What the server decoded is the input quantised to 24 bits, to the last sample.
        int wavRate = 0;
        expectUploadAsPlayed (folder, input, 0, total, wavRate);
        EXPECT_EQ (wavRate, 48000);

        // The record: 1 with the rate, every packet before 2, and 3 answered.
        const auto lines = s.server.recordLines();
        int upload = -1, end = -1, lastAudio = -1, answer = -1;
        for (int i = 0; i < (int) lines.size(); ++i)
        {
            const auto& l = lines[(size_t) i];
            const bool in = l.find ("\"dir\":\"in\"") != std::string::npos;
            if (in && l.find ("\"type\":\"OFFLINE_AUDIO\"") != std::string::npos)
                lastAudio = i;
            else if (in && l.find ("\"type\":\"OFFLINE\"") != std::string::npos && l.find ("\"cmd\":1") != std::string::npos)
            {
                upload = i;
                EXPECT_NE (l.find ("\"capture_rate\":48000"), std::string::npos) << l;
            }
            else if (in && l.find ("\"type\":\"OFFLINE\"") != std::string::npos && l.find ("\"cmd\":2") != std::string::npos)
            {
                end = i;
                EXPECT_NE (l.find ("\"frames\":[480000,480000]"), std::string::npos) << l;
            }
            else if (! in && l.find ("\"type\":\"OFFLINE\"") != std::string::npos)
                answer = i;
        }
        EXPECT_GE (upload, 0);
        EXPECT_GT (end, lastAudio);
        EXPECT_GT (answer, end);

        s.session.offline.removeActionListener (&offlineTexts);
        s.processor.setPlayHead (nullptr);
        s.disconnect();
        break;
    }
}

// The host plays on a thread of its own while the message loop runs (and with it the Session's
// own reset at the capture start). Resets hold the audio path over the take's start block and
// over its stop block, and run again right after: the server still receives exactly the samples
// the host played between its start and its stop.
//
// The host's blocks come back to back; a machine that holds the host thread back for longer than
// a host's hiccup makes the Session take the host for gone, as it must, and drops the take. Such
// a take says so and is played again; a take ended any other way is a fault.
TEST (OfflineCaptureTest, ATakeWithResetsAtItsStartAndStopReachesTheServerAsPlayed)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, lead = 12, playedBlocks = 190, tail = 12, heldFor = 4;
    constexpr int blocks = lead + playedBlocks + tail, played = playedBlocks * block;
    constexpr int attempts = 3;

    std::mt19937 rng (23);
    std::uniform_real_distribution<float> dist (-0.95f, 0.95f);
    std::vector<float> input[2] = { std::vector<float> (blocks * block), std::vector<float> (blocks * block) };
    for (auto& channel : input)
        for (auto& x : channel)
            x = dist (rng);

    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        SCOPED_TRACE ("attempt " + std::to_string (attempt));
        const auto folder = juce::File (juce::String (std::getenv ("TMPDIR")))
                                .getChildFile ("offline-uploads-resets-" + juce::String (attempt));
        ASSERT_TRUE (folder.createDirectory());
        ServerSession s ({ "--offline-dir", folder.getFullPathName().toStdString(), "--offline-answer-ms", "50" });
        OfflineTexts offlineTexts;
        s.session.offline.addActionListener (&offlineTexts);
        ScriptedPlayHead playHead;
        s.processor.setPlayHead (&playHead);

        s.session.setHostSettings (rate, block, 2, 2);
        ASSERT_TRUE (s.connect());
        s.session.reset (true);
        s.session.offline.processEvent (Offline::ARM);
        ASSERT_EQ (s.session.offline.getState(), Offline::ARMED);

        std::atomic<bool> done { false };
        BlockGaps gaps;
        std::thread host ([&] {
            juce::AudioBuffer<float> buffer (2, block);
            std::unique_ptr<AudioPathHold> hold;
            for (int b = 0; b < blocks; ++b)
            {
                if (b == lead || b == lead + playedBlocks)
                    hold = std::make_unique<AudioPathHold> (s.session);
                if (b == lead + heldFor || b == lead + playedBlocks + heldFor)
                {
                    hold.reset();
                    s.session.post ([&s] { s.session.reset (true); });
                }
                gaps.blockStarts (b > lead && b <= lead + playedBlocks);
                playHead.playing = b >= lead && b < lead + playedBlocks;
                playHead.position = (int64_t) b * block;
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input[ch].data() + b * block, block);
                s.session.processBlock (buffer, false);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            done = true;
        });
        const bool ran = pumpUntil ([&] { return done.load(); }, scaledMs (60000));
        host.join();
        ASSERT_TRUE (ran) << "stall: the host thread did not finish its blocks";
        EXPECT_GE (SessionTestAccess::blocksSkipped (s.session), 2 * heldFor);

        if (capturedTakeMetAHostGoneStall (s, offlineTexts, gaps.longest(), attempt, attempts))
        {
            s.session.offline.removeActionListener (&offlineTexts);
            endTake (s);
            ASSERT_LT (attempt, attempts) << "every attempt met a stall";
            continue;
        }
        ASSERT_TRUE (pumpUntil ([&] { return s.session.offline.getState() == Offline::CAPTURED; }, scaledMs (30000)))
            << "the take did not come back captured, state " << Offline::getStateName (s.session.offline.getState());
        EXPECT_FALSE (offlineTexts.has (OfflineText::offlineError));

        int wavRate = 0;
        expectUploadAsPlayed (folder, input, lead * block, played, wavRate);

        s.session.offline.removeActionListener (&offlineTexts);
        s.session.offline.processEvent (Offline::CANCEL);
        s.processor.setPlayHead (nullptr);
        s.disconnect();
        break;
    }
}

// The host holds its audio thread in the middle of a take, its transport playing all the while:
// for 100 ms and for a second, and then plays on from where it was. Neither ends the take; the
// server receives every block the host played, in order, to the last sample. A host that stops
// calling for longer than that leaves a take that is incomplete: it is dropped with an offline
// error and a log line that says why, never offered as the track.
TEST (OfflineCaptureTest, HostStallsInATakeKeepItWholeAndAHostThatIsGoneDropsIt)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, lead = 12, playedBlocks = 190, tail = 12, attempts = 3;
    constexpr int blocks = lead + playedBlocks + tail, played = playedBlocks * block;

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> stalls; // before the played block at .first, .second ms
        int goneAfter;                           // played blocks before the host stops calling; -1: never
    };
    const Case cases[] = {
        { "stalls of 100 ms and 1 s", { { 60, 100 }, { 130, 1000 } }, -1 },
        { "a host that stops calling", {}, 100 },
    };

    std::mt19937 rng (29);
    std::uniform_real_distribution<float> dist (-0.95f, 0.95f);
    std::vector<float> input[2] = { std::vector<float> (blocks * block), std::vector<float> (blocks * block) };
    for (auto& channel : input)
        for (auto& x : channel)
            x = dist (rng);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int attempt = 1; attempt <= attempts; ++attempt)
        {
            SCOPED_TRACE ("attempt " + std::to_string (attempt));
            const auto folder = juce::File (juce::String (std::getenv ("TMPDIR")))
                                    .getNonexistentChildFile ("offline-uploads-stalls", "", false);
            ASSERT_TRUE (folder.createDirectory());
            ServerSession s ({ "--offline-dir", folder.getFullPathName().toStdString(), "--offline-answer-ms", "50" });
            OfflineTexts offlineTexts;
            s.session.offline.addActionListener (&offlineTexts);
            ScriptedPlayHead playHead;
            s.processor.setPlayHead (&playHead);

            s.session.setHostSettings (rate, block, 2, 2);
            ASSERT_TRUE (s.connect());
            s.session.reset (true);
            s.session.offline.processEvent (Offline::ARM);
            ASSERT_EQ (s.session.offline.getState(), Offline::ARMED);

            // The longest time between two blocks of the take as the Session met it: the test's
            // own stalls, and whatever the machine added to them.
            std::atomic<bool> done { false };
            BlockGaps gaps;
            std::thread host ([&] {
                juce::AudioBuffer<float> buffer (2, block);
                const int end = c.goneAfter < 0 ? blocks : lead + c.goneAfter;
                for (int b = 0; b < end; ++b)
                {
                    for (const auto& [at, ms] : c.stalls)
                        if (b == lead + at)
                            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
                    gaps.blockStarts (b > lead && b <= lead + playedBlocks);
                    playHead.playing = b >= lead && b < lead + playedBlocks;
                    playHead.position = (int64_t) b * block;
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.copyFrom (ch, 0, input[ch].data() + b * block, block);
                    s.session.processBlock (buffer, false);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                done = true;
            });
            const bool ran = pumpUntil ([&] { return done.load(); }, scaledMs (60000));
            host.join();
            ASSERT_TRUE (ran) << "stall: the host thread did not finish its blocks";

            if (c.goneAfter >= 0)
            {
                // The transport still plays: only the time without a block ends the take.
                ASSERT_TRUE (pumpUntil ([&] { return offlineTexts.has (OfflineText::offlineError); },
                                        scaledMs (Session::takeStallMs + 5000)))
                    << "a take whose host is gone is dropped, state " << Offline::getStateName (s.session.offline.getState());
                const double droppedAfterMs = juce::Time::getMillisecondCounterHiRes() - gaps.lastStart();
                EXPECT_GE (droppedAfterMs, (double) Session::takeStallMs - 1.0) << "dropped before the host was gone";
                EXPECT_TRUE (pumpUntil ([&] { return s.session.offline.getState() == Offline::IDLE; }));
                EXPECT_EQ (s.log.countStartingWith (juce::String (" ") + OfflineText::captureHostGone), 1);
                EXPECT_FALSE (offlineTexts.has (OfflineText::waitForCaptureComplete)) << "never taken for a whole take";
                s.session.offline.removeActionListener (&offlineTexts);
                endTake (s);
                break;
            }

            // A stall the machine stretched to the limit is one the Session rightly takes for a
            // host gone.
            if (capturedTakeMetAHostGoneStall (s, offlineTexts, gaps.longest(), attempt, attempts))
            {
                s.session.offline.removeActionListener (&offlineTexts);
                endTake (s);
                ASSERT_LT (attempt, attempts) << "every attempt met a stall";
                continue;
            }
            ASSERT_TRUE (pumpUntil ([&] { return s.session.offline.getState() == Offline::CAPTURED; }, scaledMs (30000)))
                << "the take did not come back captured, state " << Offline::getStateName (s.session.offline.getState());
            EXPECT_FALSE (offlineTexts.has (OfflineText::offlineError));

            int wavRate = 0;
            expectUploadAsPlayed (folder, input, lead * block, played, wavRate);

            s.session.offline.removeActionListener (&offlineTexts);
            endTake (s);
            break;
        }
    }
}

// While the engine receives processed audio the Session keeps the connection to it: it queues
// none of its own messages (controls, MIDI, the rack), stores indicator values at once although
// the host plays, and does not tell of the server's underflows. IDLE, for contrast, does all of it.
TEST (OfflineCaptureTest, ReceivingGatesTheSessionsOwnTraffic)
{
    for (const bool receiving : { false, true })
    {
        SCOPED_TRACE (receiving ? "RECEIVING" : "IDLE");
        // The stand-in never ends its result, so that the engine stays RECEIVING.
        ServerSession s ({ "--offline-answer-ms", "never", "--offline-result-fault", "never-end" });
        s.session.setHostSettings (48000.0, 512, 2, 2);
        ASSERT_TRUE (s.connect());
        s.session.offline.setCaptureQueueCapacity (4096);
        if (receiving)
        {
            for (auto e : { Offline::LOAD_START, Offline::LOAD_STOP, Offline::CAPTURE_COMPLETE, Offline::START_PROCESSING })
                s.session.offline.processEvent (e);
            ASSERT_EQ (s.session.offline.getState(), Offline::RECEIVING);
        }
        const auto unit = s.session.getEquipList().at (11);
        ASSERT_TRUE (pumpUntil ([&] { return ! s.session.isTimerRunning (Session::resetSettleTimer); }, scaledMs (3000)));
        auto count = [&] (const char* type) {
            return (int) s.server.recordLinesWith ({ "\"dir\":\"in\"", std::string ("\"type\":\"") + type + "\"" }).size();
        };
        const int configuresBefore = count ("CONFIGURE");

        const unsigned char midi[] = { 0xB0, 7, 100 };
        s.session.sendSetControl (11, 0, 0.5);
        s.session.sendMidi (11, 0, midi, 3);
        s.session.sendConfig();
        SessionTestAccess::setHostPlaying (s.session, true);
        ASSERT_TRUE (s.server.control ("indicator 11 0 0.75"));
        ASSERT_TRUE (s.server.control ("underflow"));
        ASSERT_TRUE (s.server.control ("indicator 11 1 0.5")); // the last one: what came before is handled
        ASSERT_TRUE (s.server.waitForRecord ({ "\"dir\":\"out\"", "\"type\":\"INDICATOR\"" }, 2).size() == 2);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        s.drain();
        pumpUntil ([] { return false; }, 100);

        const int expected = receiving ? 0 : 1;
        EXPECT_EQ (count ("SET_CONTROL"), expected);
        EXPECT_EQ (count ("MIDI_CMD"), expected);
        EXPECT_EQ (count ("CONFIGURE") - configuresBefore, expected);
        EXPECT_EQ (unit->getIndicator (0) == 0.75, receiving) << "stored at once only while receiving";
        EXPECT_EQ (s.broadcasts.count (SessionText::serverUnderflow), expected);
        SessionTestAccess::setHostPlaying (s.session, false);
        s.session.offline.processEvent (Offline::CANCEL);
        s.disconnect();
    }
}
