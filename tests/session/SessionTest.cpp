// The Session hub: construction and destruction, the event queue, the operations for the user
// interface, the slot-parameter changes and the broadcast texts.
#include <gtest/gtest.h>

#include "helpers/AudioPathHold.h"
#include "helpers/LogCapture.h"
#include "helpers/LoopbackListener.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/SlowBuild.h"
#include "helpers/TestProcessor.h"
#include "offline/OfflineTexts.h"
#include "settings/Paths.h"
#include "protocol/Sender.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

using tessivar::test::LogCapture;
using tessivar::test::LoopbackListener;
using tessivar::test::TestProcessor;
using tessivar::test::TestSocket;
using tessivar::test::waitUntil;
using tessivar::test::keepWebServiceLocal;

namespace
{
void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Collects the Session's broadcasts (delivered on the message thread). */
class Broadcasts : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& text) override { texts.push_back (text.toStdString()); }

    int count (const std::string& text) const { return (int) std::count (texts.begin(), texts.end(), text); }

    std::vector<std::string> texts;
};

/** A Session on a bare processor, with its broadcasts and log lines captured. */
struct SessionFixture
{
    SessionFixture() : session ((keepWebServiceLocal(), &processor), &processor.treeState)
    {
        juce::Logger::setCurrentLogger (&log); // in place of the Session's own log
        processor.attachState();
        session.addActionListener (&broadcasts);
    }

    ~SessionFixture() { session.removeActionListener (&broadcasts); }

    LogCapture log; // outlives the Session, whose threads log until it is gone
    Broadcasts broadcasts;
    TestProcessor processor;
    Session session;
};

bool isKnownBroadcast (const std::string& text)
{
    for (const char* known : SessionText::allBroadcasts)
        if (text == known)
            return true;
    return false;
}

/** The log line of a reset with the Session's current delay at 48000 Hz. */
std::string resetLine (const Session& s)
{
    return " reset, samplesToBuffer: " + std::to_string (s.getSamplesToBuffer()) + ", sampleRate: 48000";
}

void expectOnlyKnownBroadcasts (const Broadcasts& b)
{
    for (const auto& text : b.texts)
        EXPECT_TRUE (isKnownBroadcast (text)) << "unexpected broadcast: " << text;
}
} // namespace

TEST (SessionTest, ConstructAndDestroyInALoop)
{
    keepWebServiceLocal();
    for (int i = 0; i < 15; ++i)
    {
        SCOPED_TRACE (i);
        {
            TestProcessor processor;
            Session session (&processor, &processor.treeState);
            processor.attachState();
            EXPECT_EQ (processor.getParameters().size(), 63);
            EXPECT_NE (juce::Logger::getCurrentLogger(), nullptr) << "the Session installs its logger";

            std::atomic<bool> ran { false };
            session.post ([&] { ran = true; });
            EXPECT_TRUE (waitUntil ([&] { return ran.load(); }));
            EXPECT_EQ (session.getConnectionState(), 0);
        }
        EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr) << "the Session removes its logger";
    }
}

// The host owns the process's signal dispositions: a plug-in instance, made and gone, changes
// none of them (its socket writes ask for no SIGPIPE each).
TEST (SessionTest, LeavesTheProcessSignalDispositionsAlone)
{
    keepWebServiceLocal();
    struct sigaction asHostHasIt {}, before {}, after {};
    asHostHasIt.sa_handler = SIG_DFL;
    ASSERT_EQ (::sigaction (SIGPIPE, &asHostHasIt, &before), 0);
    bool unchanged = false;
    {
        TestProcessor processor;
        Session session (&processor, &processor.treeState);
        processor.attachState();
        struct sigaction meanwhile {};
        ::sigaction (SIGPIPE, nullptr, &meanwhile);
        unchanged = meanwhile.sa_handler == SIG_DFL;
    }
    ASSERT_EQ (::sigaction (SIGPIPE, &before, &after), 0);
    EXPECT_TRUE (unchanged) << "changed while the Session lived";
    EXPECT_EQ (after.sa_handler, SIG_DFL) << "changed by the Session";
}

// Every thread the Session starts carries its own name, which Linux keeps only when it fits in 15
// characters (a longer one leaves the thread under the host's name in top and perf).
TEST (SessionTest, ItsThreadsShowUnderTheirOwnNames)
{
    SessionFixture f;
    const std::set<std::string> expected { "Session", "Session link", "Pause detector", "Audio events" };
    std::set<std::string> running;
    // Each thread names itself as it starts, a moment after the Session is made.
    const auto allNamed = [&]
    {
        running.clear();
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            running.insert (task.getChildFile ("comm").loadFileAsString().trim().toStdString());
        return std::includes (running.begin(), running.end(), expected.begin(), expected.end());
    };
    EXPECT_TRUE (waitUntil (allNamed)) << "not every thread named in time (stall?)";
    for (const auto& name : expected)
        EXPECT_EQ (running.count (name), 1u) << "no thread named " << name;
}

// Handlers posted from several threads at once run one at a time on one thread, each thread's
// in the order it posted them; handlers still queued at destruction never run.
TEST (SessionTest, PostedHandlersRunOneAtATimeInOrder)
{
    std::atomic<int> running { 0 }, overlaps { 0 }, ran { 0 };
    std::vector<std::vector<int>> seen (3);
    std::set<std::thread::id> threads;
    {
        SessionFixture f;
        std::vector<std::thread> posters;
        for (int t = 0; t < 3; ++t)
            posters.emplace_back ([&, t] {
                for (int i = 0; i < 500; ++i)
                    f.session.post ([&, t, i] {
                        if (running.fetch_add (1) != 0)
                            ++overlaps;
                        seen[(size_t) t].push_back (i);
                        threads.insert (std::this_thread::get_id());
                        --running;
                        ++ran;
                    });
            });
        for (auto& p : posters)
            p.join();
        ASSERT_TRUE (waitUntil ([&] { return ran == 1500; }));
    }
    EXPECT_EQ (overlaps.load(), 0);
    EXPECT_EQ (threads.size(), 1u);
    for (const auto& list : seen)
    {
        ASSERT_EQ (list.size(), 500u);
        for (int i = 0; i < 500; ++i)
            EXPECT_EQ (list[(size_t) i], i);
    }

    // A handler blocked at destruction finishes; the ones behind it never run.
    std::atomic<int> late { 0 };
    {
        SessionFixture f;
        f.session.post ([] { std::this_thread::sleep_for (std::chrono::milliseconds (100)); });
        for (int i = 0; i < 10; ++i)
            f.session.post ([&] { ++late; });
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    EXPECT_EQ (late.load(), 0);
}

TEST (SessionTest, ThrowingHandlerIsLoggedAndTheNextOneStillRuns)
{
    SessionFixture f;
    std::atomic<bool> nextRan { false };
    f.session.post ([] { throw std::runtime_error ("unknown message id: 99"); });
    f.session.post ([] { throw 42; });
    f.session.post ([&] { nextRan = true; });

    ASSERT_TRUE (waitUntil ([&] { return nextRan.load(); }));
    EXPECT_TRUE (f.log.contains (" exception: unknown message id: 99"));
    EXPECT_TRUE (f.log.contains (" exception: unknown"));
}

TEST (SessionTest, SetCurrentServerLogsStoresAndBroadcasts)
{
    SessionFixture f;
    f.session.setCurrentServer (1);
    EXPECT_EQ (f.session.serverList.getCurrentServer(), 1);
    EXPECT_TRUE (f.log.contains (" session, set server: 1"));
    pumpMessages (50);
    EXPECT_EQ (f.broadcasts.count (SessionText::serverUpdated), 1);
    EXPECT_EQ (f.session.getConnectionState(), 0) << "choosing a server neither connects nor disconnects";
    expectOnlyKnownBroadcasts (f.broadcasts);
}

TEST (SessionTest, SetDelayStoresAndRecomputesOnlyOnChange)
{
    SessionFixture f;
    auto& settings = f.session.userSettings;
    settings.setSetting ("delaySize", 6);
    f.session.setDelay ((UserSettings::DelaySize) 6); // the Session may still run with another delay

    const auto linesBefore = f.log.lines().size();
    f.session.setDelay ((UserSettings::DelaySize) 6);
    EXPECT_EQ (f.log.lines().size(), linesBefore) << "the same value logs nothing";

    struct Case { int delaySize; double delayMs; };
    for (const auto& c : { Case { 1, 150.0 }, Case { 7, 2500.0 }, Case { 0, 1200.0 }, Case { 9, 1200.0 }, Case { 4, 1000.0 } })
    {
        SCOPED_TRACE (c.delaySize);
        f.session.setDelay ((UserSettings::DelaySize) c.delaySize);
        EXPECT_EQ ((int) settings.getSetting ("delaySize"), c.delaySize);
        EXPECT_DOUBLE_EQ (f.session.getDelayMs(), c.delayMs);
        EXPECT_EQ (f.session.getSamplesToBuffer(), (int) (c.delayMs * 48000.0 / 1000.0));
    }
    EXPECT_TRUE (f.log.contains (" set delay, old: 6, new: 1"));

    // While connecting (not yet connected) no reset is posted.
    SessionTestAccess::setConnectionState (f.session, 1);
    f.session.setDelay ((UserSettings::DelaySize) 2);
    pumpMessages (50);
    EXPECT_FALSE (f.log.contains (" reset, samplesToBuffer: 16320, sampleRate: 48000"));

    // Connected: the reset runs on the Session thread.
    SessionTestAccess::setConnectionState (f.session, 2);
    f.session.setDelay ((UserSettings::DelaySize) 3);
    EXPECT_TRUE (f.log.waitFor (" reset, samplesToBuffer: 28800, sampleRate: 48000"));
    SessionTestAccess::setConnectionState (f.session, 0);
}

TEST (SessionTest, SetFormatStoresOnlyOnChangeAndPostsResetWhenConnected)
{
    SessionFixture f;
    auto& settings = f.session.userSettings;
    settings.setSetting ("format", 11);

    f.session.setFormat ((UserSettings::Format) 11);
    EXPECT_TRUE (f.log.lines().empty());

    f.session.setFormat ((UserSettings::Format) 2);
    EXPECT_EQ ((int) settings.getSetting ("format"), 2);
    EXPECT_TRUE (f.log.contains (" set codec, old: 11, new: 2"));

    SessionTestAccess::setConnectionState (f.session, 2);
    f.session.setFormat ((UserSettings::Format) 9);
    EXPECT_TRUE (f.log.waitFor (resetLine (f.session)));
    SessionTestAccess::setConnectionState (f.session, 0);
}

TEST (SessionTest, UpdateSettingsBroadcasts)
{
    SessionFixture f;
    f.session.updateSettings();
    pumpMessages (50);
    EXPECT_EQ (f.broadcasts.count (SessionText::settingsUpdated), 1);
    expectOnlyKnownBroadcasts (f.broadcasts);
}

TEST (SessionTest, AudioIndicatorsAreZeroAndUntouchedWhileTheHostIsStopped)
{
    SessionFixture f;
    const auto stopped = f.session.getAudioIndicators (3);
    EXPECT_EQ (stopped.left, 0.0f);
    EXPECT_EQ (stopped.right, 0.0f);
    EXPECT_FALSE (stopped.leftClip || stopped.rightClip);
    EXPECT_EQ (SessionTestAccess::numIndicatorRecords (f.session), 0u);

    SessionTestAccess::setHostPlaying (f.session, true);
    const auto playing = f.session.getAudioIndicators (3);
    EXPECT_EQ (playing.left, 0.0f);
    EXPECT_EQ (SessionTestAccess::numIndicatorRecords (f.session), 1u);
}

TEST (SessionTest, IdleTimersRestart)
{
    SessionFixture f;
    auto& settings = f.session.userSettings;
    settings.setSetting ("enableIdleTimeout", "yes");
    settings.setSetting ("userTimeout", 2);

    const auto before = juce::Time::currentTimeMillis();
    f.session.resetIdleTimers();
    EXPECT_TRUE (f.session.isTimerRunning (Session::idleTimer));
    EXPECT_TRUE (f.session.isTimerRunning (Session::userIdleTimer));
    EXPECT_EQ (f.session.getTimerInterval (Session::userIdleTimer), 600000);
    EXPECT_GE (f.session.getIdleDeadlineMs(), before + 900000);
    EXPECT_GE (f.session.getUserIdleDeadlineMs(), before + 600000);

    // Switched off: a running user timer keeps running but is no longer restarted.
    settings.setSetting ("enableIdleTimeout", "no");
    settings.setSetting ("userTimeout", 5);
    f.session.resetIdleTimers();
    EXPECT_TRUE (f.session.isTimerRunning (Session::userIdleTimer));
    EXPECT_EQ (f.session.getTimerInterval (Session::userIdleTimer), 600000);
}

// The flags the audio thread reads in place of the framework's locked isTimerRunning() follow
// the timers: set by a start, cleared by a stop and when a one-shot timer stops itself.
TEST (SessionTest, TimerFlagsFollowTheTimersTheAudioThreadAsksAbout)
{
    SessionFixture f;
    for (const int id : { (int) Session::muteTimer, (int) Session::resetSettleTimer })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (f.session.isTimerArmed (id));
        f.session.startTimer (id, 60000);
        EXPECT_TRUE (f.session.isTimerArmed (id));
        f.session.stopTimer (id);
        EXPECT_FALSE (f.session.isTimerArmed (id));

        f.session.startTimer (id, 20);
        EXPECT_TRUE (f.session.isTimerArmed (id));
        for (int i = 0; i < tessivar::test::scaledMs (100) && f.session.isTimerArmed (id); ++i)
            pumpMessages (10);
        EXPECT_FALSE (f.session.isTimerArmed (id)) << "the one-shot timer did not stop itself in time (stall?)";
        EXPECT_FALSE (f.session.isTimerRunning (id));
    }
}

// Each offline notice: the idle timers it stops or restarts, whether it resets the audio path, and
// what the window hears of it, in order.
TEST (SessionTest, OfflineTextsActOnlyOnTheirOwnWordsAndThePassedOnOnesReachTheWindow)
{
    enum Timers { stop, start, keep };   // what the notice does to running or stopped idle timers
    struct Case
    {
        const char* text;
        Timers timers;
        std::vector<std::string> broadcasts;
    };
    const Case cases[] = {
        { OfflineText::captureStart, stop, { "session reset", "capture start" } },
        { OfflineText::loadStart, stop, { "session reset" } },
        { OfflineText::processingStart, stop, { "processing start" } },
        { OfflineText::captureStop, start, { "session reset", "capture stop" } },
        { OfflineText::processingStop, start, { "session reset", "processing stop" } },
        { OfflineText::loadFailedCount, start, { "file load fail" } },
        { OfflineText::loadFailedFormat, start, { "file load fail - format" } },
        { OfflineText::loadingAudio, keep, {} },
        { OfflineText::batchDone, keep, {} },
        { OfflineText::offlineConnected, keep, {} },
        { "Capture start", keep, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        SessionFixture f;
        if (c.timers != start)
            f.session.resetIdleTimers();

        SessionTestAccess::offlineText (f.session, c.text);
        auto done = std::make_shared<std::atomic<bool>> (false);
        f.session.post ([done] { *done = true; });
        ASSERT_TRUE (waitUntil ([&] { return done->load(); }, 30000));
        pumpMessages (100);

        EXPECT_EQ (f.session.isTimerRunning (Session::idleTimer), c.timers != stop);
        EXPECT_EQ (f.broadcasts.texts, c.broadcasts);
        expectOnlyKnownBroadcasts (f.broadcasts);
    }
}

// The words listeners compare, exactly as the window's listeners spell them.
TEST (SessionTest, BroadcastTextsAreTheFixedVocabulary)
{
    const std::vector<std::string> expected {
        "settings updated", "server updated", "file load fail", "file load fail - format",
        "connect fail, auth timeout", "connect fail, invalid email", "connect fail, unknown user",
        "connect fail, invalid password", "connect fail, unknown error", "connect fail, config error",
        "connect fail, audio server", "server equip list updated", "server connected",
        "invalid plugin version", "invalid channel count", "received config", "server underflow",
        "server disconnected", "session reset", "client underflow",
        "capture start", "capture stop", "processing start", "processing stop",
    };
    const std::vector<std::string> listed (std::begin (SessionText::allBroadcasts), std::end (SessionText::allBroadcasts));
    EXPECT_EQ (listed, expected);
}

// 512 samples at 48000 Hz: the detector fires at its floor of 80 ms (above three block lengths,
// 32 ms) after the last block, only once the codec is confirmed and not within the first second
// after a reset.
TEST (SessionTest, PauseDetectorFiresOnlyWhenArmed)
{
    SessionFixture f;
    SessionTestAccess::restartPauseDetector (f.session);
    EXPECT_FALSE (SessionTestAccess::isPauseDetectorRunning (f.session)) << "codec not confirmed";

    SessionTestAccess::setCodecConfirmed (f.session, true);
    f.session.reset (true); // starts the one-second settle timer
    SessionTestAccess::setCodecConfirmed (f.session, true);
    SessionTestAccess::restartPauseDetector (f.session);
    EXPECT_FALSE (SessionTestAccess::isPauseDetectorRunning (f.session)) << "within a second of a reset";

    // The host was playing when the blocks stopped: the pause ends the playback.
    f.session.stopTimer (Session::resetSettleTimer);
    SessionTestAccess::setHostPlaying (f.session, true);
    SessionTestAccess::setHostWasPlaying (f.session, true);
    const auto started = juce::Time::getMillisecondCounter();
    SessionTestAccess::restartPauseDetector (f.session);
    ASSERT_TRUE (f.log.waitFor (" audio pause", 2000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, (juce::uint32) Session::pauseFloorMs - 1);
    EXPECT_TRUE (f.log.contains (" Session::hiResTimerCallback"));
    EXPECT_TRUE (waitUntil ([&] { return SessionTestAccess::isPaused (f.session); }));
    EXPECT_FALSE (SessionTestAccess::isPauseDetectorRunning (f.session));

    EXPECT_TRUE (f.log.contains (" playback stop"));
    EXPECT_FALSE (SessionTestAccess::isHostPlaying (f.session));
    EXPECT_TRUE (f.session.isTimerRunning (Session::muteTimer));
    EXPECT_EQ (f.session.getTimerInterval (Session::muteTimer), (int) (2 * f.session.getDelayMs()));
    EXPECT_TRUE (f.session.isTimerRunning (Session::idleTimer));
    for (const auto& line : f.log.lines())
        EXPECT_NE (line.rfind (" sending audio cmd", 0), 0u) << "sent only while connected";
}

// Small blocks at a high rate (64 samples at 96 kHz: three block lengths are 2 ms): blocks that
// come late by tens of milliseconds, or in bursts, are a host that plays; a host that stops
// calling is taken for stopped within about 100 ms all the same. A try whose gaps the machine
// stretched to the detector's floor says so and is played again.
TEST (SessionTest, LateBlocksAreNoPauseAndAHostThatStopsIsNoticedSoon)
{
    constexpr double rate = 96000.0;
    constexpr int block = 64, tries = 3;
    ASSERT_EQ (Session::pauseAfterMs (rate, block), Session::pauseFloorMs);
    ASSERT_EQ (Session::pauseAfterMs (44100.0, 4096), 278) << "three block lengths where they are longer";

    for (int attempt = 1; attempt <= tries; ++attempt)
    {
        SessionFixture f;
        f.session.setHostSettings (rate, block, 2, 2);
        SessionTestAccess::setCodecConfirmed (f.session, true);
        f.session.stopTimer (Session::resetSettleTimer);

        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        double longestGapMs = 0.0;
        auto last = juce::Time::getMillisecondCounterHiRes();
        const auto play = [&] (int blocks) {
            for (int b = 0; b < blocks; ++b)
            {
                const auto now = juce::Time::getMillisecondCounterHiRes();
                longestGapMs = std::max (longestGapMs, now - last);
                f.session.processBlock (buffer, false);
                last = juce::Time::getMillisecondCounterHiRes();
            }
        };
        // Bursts of sixteen blocks (a host's 1024-sample period handed over in pieces), then
        // blocks late by 20, 40 and 60 ms.
        for (const int lateMs : { 11, 11, 20, 11, 40, 11, 60 })
        {
            play (16);
            std::this_thread::sleep_for (std::chrono::milliseconds (lateMs));
        }
        play (16);
        const double stoppedAt = last;
        const bool pausedWhilePlaying = f.log.contains (" audio pause");

        ASSERT_TRUE (f.log.waitFor (" audio pause", tessivar::test::scaledMs (2000))) << "a host that stopped calling";
        const double noticedAfterMs = juce::Time::getMillisecondCounterHiRes() - stoppedAt;
        if (pausedWhilePlaying && longestGapMs >= Session::pauseFloorMs && attempt < tries)
        {
            std::printf ("stall: the machine held the test's thread %.1f ms between two blocks (the detector waits %d ms); "
                         "try %d of %d, played again\n",
                         longestGapMs, Session::pauseFloorMs, attempt, tries);
            continue;
        }
        EXPECT_FALSE (pausedWhilePlaying) << "blocks at most " << longestGapMs << " ms apart";
        EXPECT_GE (noticedAfterMs, Session::pauseFloorMs - 1.0);
        EXPECT_LT (noticedAfterMs, tessivar::test::scaledMs (150)) << "the stop is noticed about 100 ms after the last block";
        break;
    }
}

// A block that finds the audio path held by a reset comes from a host that plays all the same:
// it keeps the detector going, or a reset longer than three blocks would end the playback (and
// with it an offline take).
TEST (SessionTest, ABlockSkippedDuringAResetKeepsThePauseDetectorGoing)
{
    SessionFixture f;
    SessionTestAccess::setCodecConfirmed (f.session, true);
    f.session.stopTimer (Session::resetSettleTimer);
    ASSERT_FALSE (SessionTestAccess::isPauseDetectorRunning (f.session));
    {
        tessivar::test::AudioPathHold hold (f.session);
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        f.session.processBlock (block, false);
        EXPECT_TRUE (SessionTestAccess::isPauseDetectorRunning (f.session));
    }
}

// Connected to a stand-in server: bursts of slot-parameter changes give one audio-link message
// per slot, 100 ms after the first change; Link and Gain Link send nothing.
TEST (SessionTest, SlotParameterBurstsGiveOneAudioLinkMessagePerSlot)
{
    SessionFixture f;
    LoopbackListener server;
    ASSERT_TRUE (server.isOpen());
    ASSERT_TRUE (f.session.connectToSocket ("127.0.0.1", server.port(), 2000));
    TestSocket peer = server.accept (2000);
    ASSERT_TRUE (peer.isOpen());
    ASSERT_TRUE (waitUntil ([&] { return f.session.getConnectionState() == 1 && f.session.getSender() != nullptr; }));

    // The connection opens with the connection request.
    const auto request = peer.readFrame (2000);
    ASSERT_TRUE (request.has_value());
    ClientAudio::msg_base req;
    ASSERT_TRUE (req.ParseFromString (*request));
    EXPECT_EQ (req.msg_type(), ClientAudio::msg_base::CONN_REQ);
    EXPECT_EQ (req.conn_req().version(), 0x60004);
    EXPECT_EQ (req.conn_req().plugin_name(), "Tessivar");
    EXPECT_EQ (req.conn_req().num_inputs(), 2);
    EXPECT_TRUE (req.conn_req().password().empty());

    SessionTestAccess::setConnectionState (f.session, 2);

    auto& store = f.processor.treeState;
    auto set = [&] (const char* id, float value) {
        auto* p = store.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    auto readLinks = [&] (int timeoutMs) {
        std::vector<ClientAudio::msg_set_audio_link> links;
        while (auto payload = peer.readFrame (timeoutMs))
        {
            ClientAudio::msg_base m;
            if (m.ParseFromString (*payload) && m.msg_type() == ClientAudio::msg_base::SET_AUDIO_LINK)
                links.push_back (m.set_audio_link());
        }
        return links;
    };

    const auto first = juce::Time::getMillisecondCounter();
    set ("Mix_3", 0.2f);
    set ("Mix_3", 0.4f);
    set ("Mix_3", 0.5f);
    set ("Gain_Left_5", 6.0f);
    auto links = readLinks (400);
    const auto elapsed = juce::Time::getMillisecondCounter() - first;
    ASSERT_EQ (links.size(), 2u);
    EXPECT_GE (elapsed, 100u);

    std::sort (links.begin(), links.end(), [] (auto& a, auto& b) { return a.slot() < b.slot(); });
    EXPECT_EQ (links[0].slot(), 3);
    EXPECT_NEAR (links[0].mix(), 0.5f, 1e-6f);
    EXPECT_NEAR (links[0].gain_left(), 1.0f, 1e-6f);
    EXPECT_EQ (links[1].slot(), 5);
    EXPECT_NEAR (links[1].gain_left(), std::pow (10.0f, 6.0f / 20.0f), 1e-5f);

    set ("Link_3", 2.0f);
    set ("Gain_Link_3", 0.0f);
    EXPECT_TRUE (readLinks (300).empty());

    set ("In/Out_2", 0.0f);
    links = readLinks (300);
    ASSERT_EQ (links.size(), 1u);
    EXPECT_EQ (links[0].mix(), 0.0f) << "a slot switched out sends no mix";

    SessionTestAccess::setConnectionState (f.session, 0);
    f.session.disconnect();
}

// Destroyed while connected: the connection is closed, but its loss handling never runs.
TEST (SessionTest, DestroyWhileConnectedSkipsTheLossHandling)
{
    keepWebServiceLocal();
    LoopbackListener server;
    TestSocket peer;
    LogCapture log;
    {
        TestProcessor processor;
        Session session (&processor, &processor.treeState);
        processor.attachState();
        juce::Logger::setCurrentLogger (&log);
        ASSERT_TRUE (session.connectToSocket ("127.0.0.1", server.port(), 2000));
        peer = server.accept (2000);
        ASSERT_TRUE (waitUntil ([&] { return session.getConnectionState() == 1; }));
    }
    EXPECT_TRUE (log.contains (" session deleted"));
    EXPECT_TRUE (log.contains (" thread complete"));
    EXPECT_FALSE (log.contains (" connection lost start"));
    EXPECT_TRUE (peer.waitForEndOfStream (2000)) << "the connection was not closed";
}

// The Session's first and last log lines reach the log file named in the settings, and an
// orderly end saves "cleanShutdown" as "yes".
TEST (SessionTest, LogsCreationAndDeletionAndSavesCleanShutdown)
{
    keepWebServiceLocal();
    const auto logFile = juce::File::createTempFile ("session-log.txt");
    const auto settingsFile = Paths::getUserLibraryFolder().getChildFile (userSettingsPath);

    {
        TestProcessor processor;
        Session session (&processor, &processor.treeState);
        processor.attachState();
        session.userSettings.setSetting ("logToFile", "yes");
        session.userSettings.setSetting ("logFileName", logFile.getFullPathName());
    }
    logFile.deleteFile();

    {
        TestProcessor processor;
        Session session (&processor, &processor.treeState);
        processor.attachState();
        session.userSettings.setSetting ("cleanShutdown", "no");
    }

    const auto lines = juce::StringArray::fromLines (logFile.loadFileAsString());
    auto indexOf = [&] (const char* text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].endsWith (text))
                return i;
        return -1;
    };
    const int created = indexOf ("] session created");
    const int deleted = indexOf ("] session deleted");
    EXPECT_GE (created, 0);
    EXPECT_GT (deleted, created);
    EXPECT_GT (indexOf ("] thread complete"), created);

    const auto xml = juce::XmlDocument::parse (settingsFile);
    ASSERT_NE (xml, nullptr);
    const auto* settings = xml->getChildByName ("settings");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("cleanShutdown"), "yes");

    logFile.deleteFile();
}
