// The offline engine: its state machine, the commands it writes, its reset, the capture thread
// that drains and uploads the capture queues, and its private folder.
#include <gtest/gtest.h>

#include "codec/Codec.h"
#include "helpers/LogCapture.h"
#include "helpers/OfflineCommands.h"
#include "helpers/RecordingSender.h"
#include "helpers/ScopedEnv.h"
#include "helpers/SlowBuild.h"
#include "offline/Offline.h"
#include "offline/OfflineTexts.h"
#include "protocol/Messages.h"
#include "settings/UserSettings.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

using tessivar::test::LogCapture;
using tessivar::test::RecordingSender;
using tessivar::test::sameCommands;
using Msg = ClientAudio::msg_base;
using Cmd = ClientAudio::msg_offline;

namespace
{
struct Texts : juce::ActionListener
{
    void actionListenerCallback (const juce::String& t) override { texts.push_back (t.toStdString()); }
    std::vector<std::string> texts;
};

void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = 5000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

/** An engine with a recording Sender, its broadcasts and its log lines; small capture queues. */
struct Engine
{
    explicit Engine (UserSettings* settings = nullptr, size_t capacity = 1 << 16) : offline (settings)
    {
        offline.addActionListener (&texts);
        sender->start();
        offline.setSender (sender);
        offline.setCaptureQueueCapacity (capacity);
        offline.reset (2, 2, 48000.0);
    }

    ~Engine()
    {
        offline.removeActionListener (&texts);
        offline.setSender (nullptr);
    }

    /** The events that lead from DISCONNECTED to the state. */
    void bringTo (Offline::State target)
    {
        using O = Offline;
        static const std::map<O::State, std::vector<O::Event>> roads {
            { O::DISCONNECTED, {} },
            { O::IDLE, { O::CONNECT } },
            { O::ARMED, { O::CONNECT, O::ARM } },
            { O::CAPTURING, { O::CONNECT, O::ARM, O::PLAYBACK_START } },
            { O::WAIT_FOR_CAPTURE_COMPLETE, { O::CONNECT, O::ARM, O::PLAYBACK_START, O::PLAYBACK_STOP } },
            { O::CAPTURED, { O::CONNECT, O::ARM, O::PLAYBACK_START, O::PLAYBACK_STOP, O::CAPTURE_COMPLETE } },
            { O::LOADING, { O::CONNECT, O::LOAD_START } },
            { O::RECEIVING, { O::CONNECT, O::ARM, O::PLAYBACK_START, O::PLAYBACK_STOP, O::CAPTURE_COMPLETE, O::START_PROCESSING } },
            { O::PROCESSED, { O::CONNECT, O::ARM, O::PLAYBACK_START, O::PLAYBACK_STOP, O::CAPTURE_COMPLETE, O::START_PROCESSING, O::PROCESS_COMPLETE } },
        };
        for (auto e : roads.at (target))
            offline.processEvent (e);
        ASSERT_EQ (offline.getState(), target);
        if (target != Offline::CAPTURING) // a capture thread on its way ends by itself
        {
            ASSERT_TRUE (waitUntil ([this] { return ! offline.isWorkerRunning(); }));
        }
        // Everything so far is written and heard before the test looks.
        ASSERT_TRUE (waitUntil ([this] { return sender->getQueueSize() == 0; }));
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        pump (5);
        sender->clearRecords();
        texts.texts.clear();
        log.clear();
    }

    /** The OFFLINE commands written, each as its number and where it was written: 'n' at once by
        the caller, 'q' by the send thread, 'w' by a worker. Sorted (threads race). */
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        for (const auto& w : sender->writes())
        {
            if (w.type != Msg::OFFLINE)
                continue;
            Msg m;
            m.ParseFromString (w.payload);
            const char how = w.thread == caller ? 'n' : w.queued ? 'q' : 'w';
            out.push_back (std::to_string ((int) m.offline().cmd()) + how);
        }
        std::sort (out.begin(), out.end());
        return out;
    }

    std::vector<Msg> offlineMessages()
    {
        std::vector<Msg> out;
        for (const auto& w : sender->writes())
            if (w.type == Msg::OFFLINE)
                out.emplace_back().ParseFromString (w.payload);
        return out;
    }

    LogCapture log;
    Texts texts;
    std::thread::id caller = std::this_thread::get_id();
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender> (false);
    Offline offline;
};

/** A settings object on the test's own settings folder. */
std::unique_ptr<UserSettings> makeSettings (bool autoProcess)
{
    auto settings = std::make_unique<UserSettings>();
    settings->setSetting ("autoProcessAfterUpload", autoProcess ? "yes" : "no");
    return settings;
}

std::vector<float> readRaw (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::vector<float> samples (data.getSize() / sizeof (float));
    std::memcpy (samples.data(), data.getData(), samples.size() * sizeof (float));
    return samples;
}

/** The samples of one channel's OFFLINE_AUDIO packets, decoded. */
std::vector<float> uploaded (RecordingSender& sender, int channel)
{
    Codec codec (48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
    std::vector<float> out;
    for (const auto& w : sender.writes())
    {
        if (w.type != Msg::OFFLINE_AUDIO)
            continue;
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

float quantised24 (float x)
{
    return (float) juce::jlimit (-8388608.0, 8388607.0, std::round ((double) x * 8388608.0)) / 8388608.0f;
}
} // namespace

//==============================================================================
// Every state meets every event: the next state, the broadcasts in order, the commands and how
// each was written, and the log lines around it.
TEST (OfflineTest, EveryStateMeetsEveryEvent)
{
    using O = Offline;
    struct Row
    {
        O::State next;
        std::vector<std::string> texts;
        std::vector<std::string> commands; // sorted; see Engine::commands
    };
    const std::map<std::pair<O::State, O::Event>, Row> table {
        { { O::DISCONNECTED, O::CONNECT }, { O::IDLE, { OfflineText::offlineConnected }, {} } },
        { { O::DISCONNECTED, O::CANCEL }, { O::DISCONNECTED, { OfflineText::processingStop }, {} } },
        { { O::IDLE, O::ARM }, { O::ARMED, {}, {} } },
        { { O::IDLE, O::LOAD_START }, { O::LOADING, { OfflineText::loadStart }, { "1n" } } },
        { { O::ARMED, O::DISARM }, { O::IDLE, {}, {} } },
        { { O::ARMED, O::PLAYBACK_START }, { O::CAPTURING, { OfflineText::captureStart }, { "1q" } } },
        { { O::CAPTURING, O::PLAYBACK_STOP }, { O::WAIT_FOR_CAPTURE_COMPLETE, { OfflineText::waitForCaptureComplete }, { "2w" } } },
        { { O::CAPTURING, O::CANCEL }, { O::IDLE, { OfflineText::captureStop }, { "0q", "2w" } } },
        { { O::WAIT_FOR_CAPTURE_COMPLETE, O::CAPTURE_COMPLETE }, { O::CAPTURED, { OfflineText::captureStop }, {} } },
        { { O::WAIT_FOR_CAPTURE_COMPLETE, O::CANCEL }, { O::IDLE, { OfflineText::captureStop }, { "0q" } } },
        { { O::CAPTURED, O::START_PROCESSING }, { O::RECEIVING, { OfflineText::processingStart }, { "4q" } } },
        { { O::CAPTURED, O::DISARM }, { O::IDLE, { OfflineText::processingStop }, { "0q" } } },
        { { O::CAPTURED, O::CANCEL }, { O::IDLE, { OfflineText::processingStop }, { "0q" } } },
        { { O::LOADING, O::LOAD_STOP }, { O::WAIT_FOR_CAPTURE_COMPLETE, { OfflineText::waitForCaptureComplete }, { "2n" } } },
        { { O::LOADING, O::CANCEL }, { O::IDLE, { OfflineText::captureStop }, { "0q" } } },
        { { O::RECEIVING, O::PROCESS_COMPLETE }, { O::PROCESSED, { OfflineText::processingStop }, {} } },
        { { O::RECEIVING, O::CANCEL }, { O::IDLE, { OfflineText::processingStop }, { "0q" } } },
        { { O::PROCESSED, O::START_PROCESSING }, { O::RECEIVING, { OfflineText::processingStart }, { "4q" } } },
        { { O::PROCESSED, O::CANCEL }, { O::IDLE, { OfflineText::processingStop }, { "0q" } } },
    };

    for (int s = 0; s < O::numStates; ++s)
    {
        for (int e = 0; e < O::numEvents; ++e)
        {
            const auto state = (O::State) s;
            const auto event = (O::Event) e;
            SCOPED_TRACE (std::string (O::getStateName (state)) + " + " + O::getEventName (event));

            Row row { state, {}, {} }; // a pair the table does not list changes nothing
            if (event == O::DISCONNECT)
                row = { O::DISCONNECTED, { OfflineText::offlineDisconnected }, {} };
            else if (const auto it = table.find ({ state, event }); it != table.end())
                row = it->second;

            Engine engine;
            engine.bringTo (state);
            if (HasFatalFailure())
                return;
            {
                const juce::ScopedLock sl (engine.offline.pathLock);
                engine.offline.waveformPath.addRectangle (0.0f, 0.0f, 4.0f, 4.0f);
            }

            engine.offline.processEvent (event);
            EXPECT_EQ (engine.offline.getState(), row.next);

            const size_t queuedOrWorker = (size_t) std::count_if (row.commands.begin(), row.commands.end(),
                                                                  [] (const std::string& c) { return c.back() != 'n'; });
            if (queuedOrWorker > 0)
            {
                EXPECT_TRUE (waitUntil ([&] { return engine.commands().size() >= row.commands.size(); }));
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (15)); // nothing more follows
            pump (5);
            EXPECT_TRUE (sameCommands (engine.commands(), row.commands));
            EXPECT_EQ (engine.texts.texts, row.texts);

            EXPECT_TRUE (engine.log.contains (std::string (" offline, received event: ") + O::getEventName (event)));
            const bool newStateLogged = engine.log.contains (std::string (" offline, new state: ") + O::getStateName (row.next));
            EXPECT_EQ (newStateLogged, event != O::DISCONNECT);
            if (event == O::CANCEL)
            {
                const juce::ScopedLock sl (engine.offline.pathLock);
                EXPECT_TRUE (engine.offline.waveformPath.isEmpty());
            }
        }
    }
}

// The start of processing: the expected length comes from the upload and the rates, a second
// processing of the same upload keeps the stored length and takes the new output rate, and a
// capture rate of 0 expects nothing.
TEST (OfflineTest, ProcessingStartsFromTheStoredUploadAndTheOutputRate)
{
    Engine engine;
    engine.offline.reset (1, 1, 44100.0);
    engine.offline.processEvent (Offline::CONNECT);
    engine.offline.processEvent (Offline::ARM);
    engine.offline.processEvent (Offline::PLAYBACK_START);
    std::vector<float> block (3000, 0.25f);
    const float* channels[] = { block.data() };
    engine.offline.capture (channels, 1, 0, 3000);
    engine.offline.processEvent (Offline::PLAYBACK_STOP);
    ASSERT_TRUE (waitUntil ([&] { return ! engine.offline.isWorkerRunning(); }));
    engine.offline.processEvent (Offline::CAPTURE_COMPLETE);

    engine.offline.outputRate = 88200.0;
    engine.offline.processEvent (Offline::START_PROCESSING);
    EXPECT_EQ (engine.offline.uploadedLength.load(), 3000u);
    EXPECT_EQ (engine.offline.expectedOutputLength.load(), 6000u);
    EXPECT_EQ (engine.offline.getCaptureChannel (0), nullptr) << "the upload channels go at a processing start";
    engine.offline.processEvent (Offline::PROCESS_COMPLETE);

    engine.offline.outputRate = 22050.0;
    engine.offline.processEvent (Offline::START_PROCESSING);
    EXPECT_EQ (engine.offline.uploadedLength.load(), 3000u);
    EXPECT_EQ (engine.offline.expectedOutputLength.load(), 1500u);
    ASSERT_TRUE (waitUntil ([&] { return engine.offlineMessages().size() >= 4; }));
    const auto messages = engine.offlineMessages();
    EXPECT_EQ (messages.back().offline().cmd(), Cmd::OFFLINE_PROCESS);
    EXPECT_EQ (messages.back().offline().output_rate(), 22050);
    EXPECT_EQ (messages.front().offline().capture_rate(), 44100);

    // No inputs and a rate of 0: nothing to encode, nothing expected.
    Engine zero;
    zero.offline.reset (0, 2, 0.0);
    for (auto e : { Offline::CONNECT, Offline::ARM, Offline::PLAYBACK_START, Offline::PLAYBACK_STOP,
                    Offline::CAPTURE_COMPLETE, Offline::START_PROCESSING })
        zero.offline.processEvent (e);
    EXPECT_EQ (zero.offline.getState(), Offline::RECEIVING);
    EXPECT_EQ (zero.offline.expectedOutputLength.load(), 0u);
}

// With "autoProcessAfterUpload" on, a completed upload is processed at once: no "capture stop",
// and what waits in the sender's queue stays. The user's Process clears it.
TEST (OfflineTest, AutomaticProcessingSkipsTheStopAndKeepsTheQueue)
{
    for (const bool automatic : { true, false })
    {
        SCOPED_TRACE (automatic ? "automatic" : "by the user");
        auto settings = makeSettings (automatic);
        Engine engine (settings.get());
        engine.bringTo (Offline::WAIT_FOR_CAPTURE_COMPLETE);

        // A held write keeps a live audio message waiting in the queue.
        auto held = std::make_shared<RecordingSender> (true);
        held->start();
        engine.offline.setSender (held);
        held->send (Messages::makeOfflineCmd (Cmd::OFFLINE_STOP));
        ASSERT_TRUE (held->waitForWrites (1));
        held->send (Messages::makeAudio (0, "x", 1));

        engine.offline.processEvent (Offline::CAPTURE_COMPLETE);
        if (! automatic)
            engine.offline.processEvent (Offline::START_PROCESSING);
        EXPECT_EQ (engine.offline.getState(), Offline::RECEIVING);
        held->release();
        ASSERT_TRUE (held->waitForWrites (2));
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        const auto types = held->writtenTypes();
        EXPECT_EQ (std::count (types.begin(), types.end(), (int) Msg::AUDIO), automatic ? 1 : 0);
        pump();
        const auto& t = engine.texts.texts;
        EXPECT_EQ (std::count (t.begin(), t.end(), OfflineText::captureStop), automatic ? 0 : 1);
        EXPECT_EQ (t.back(), OfflineText::processingStart);
        engine.offline.setSender (nullptr);
    }
}

// A reset acts only while nothing is under way; elsewhere it leaves everything as it is and
// logs nothing.
TEST (OfflineTest, ResetActsOnlyWhileNothingIsUnderWay)
{
    for (auto state : { Offline::DISCONNECTED, Offline::IDLE, Offline::ARMED, Offline::CAPTURING, Offline::LOADING,
                        Offline::RECEIVING, Offline::PROCESSED })
    {
        SCOPED_TRACE (Offline::getStateName (state));
        Engine engine;
        engine.bringTo (state);
        engine.offline.reset (1, 1, 96000.0);
        const bool acts = state == Offline::DISCONNECTED || state == Offline::IDLE || state == Offline::ARMED;
        EXPECT_EQ (engine.offline.getState(), state);
        EXPECT_EQ (engine.offline.getNumInputChannels(), acts ? 1 : 2);
        EXPECT_EQ (engine.offline.getCaptureRate(), acts ? 96000.0 : 48000.0);
        EXPECT_EQ (engine.log.countStartingWith (" offline, reset, state: "), acts ? 1 : 0);
        if (state == Offline::ARMED)
        {
            // Armed: channels for the new inputs, with encoders at the new rate.
            ASSERT_NE (engine.offline.getCaptureChannel (0), nullptr);
            EXPECT_EQ (engine.offline.getCaptureChannel (0)->getSampleRate(), 96000.0);
            EXPECT_EQ (engine.offline.getCaptureChannel (1), nullptr);
        }
    }
}

// Commands carry their one extra field; an unknown one is logged and sent bare; without a
// Sender they are logged and not sent.
TEST (OfflineTest, CommandsCarryTheirFieldsAndUnknownOnesGoBare)
{
    LogCapture log;
    Offline offline (nullptr);
    offline.reset (1, 2, 44100.7);
    offline.outputRate = 96000.9;
    offline.sendOfflineCmd (Cmd::OFFLINE_UPLOAD, false); // no sender: logged only
    EXPECT_TRUE (log.contains (" offline, send cmd: 1"));

    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    offline.setSender (sender);
    const Cmd::offline_cmd_e sent[] = { Cmd::OFFLINE_UPLOAD, Cmd::OFFLINE_PROCESS, Cmd::OFFLINE_CAPTURE_DONE,
                                        (Cmd::offline_cmd_e) 7, Cmd::OFFLINE_STOP };
    for (auto c : sent)
        offline.sendOfflineCmd (c, true);
    ASSERT_TRUE (sender->waitForWrites (std::size (sent)));
    const auto payloads = sender->writtenPayloads();
    for (size_t i = 0; i < std::size (sent); ++i)
    {
        SCOPED_TRACE (i);
        Msg m;
        ASSERT_TRUE (m.ParseFromString (payloads[i]));
        EXPECT_EQ ((int) m.offline().cmd(), (int) sent[i]);
        EXPECT_EQ (m.offline().capture_rate(), sent[i] == Cmd::OFFLINE_UPLOAD ? 44100 : 0);
        EXPECT_EQ (m.offline().output_rate(), sent[i] == Cmd::OFFLINE_PROCESS ? 96000 : 0);
    }
    EXPECT_EQ (log.count (" offline, send cmd, unknown cmd"), 2);
    EXPECT_TRUE (log.contains (" offline, send cmd: 7"));
    offline.setSender (nullptr);
}

TEST (OfflineTest, ReceivedCommandsRaiseTheirEvents)
{
    LogCapture log;
    Offline offline (nullptr);

    auto command = [] (int cmd, bool wrongMember) {
        auto m = std::make_shared<Msg>();
        m->set_msg_type (Msg::OFFLINE);
        if (wrongMember)
            m->mutable_audio();
        else
            m->mutable_offline()->set_cmd ((Cmd::offline_cmd_e) cmd);
        return m;
    };

    offline.receiveMsg (command (3, false));
    EXPECT_TRUE (log.contains (" offline, received event: CAPTURE_COMPLETE"));
    EXPECT_TRUE (log.contains (" offline, capture complete"));
    offline.receiveMsg (command (5, false));
    EXPECT_TRUE (log.contains (" offline, process complete"));

    log.clear();
    offline.receiveMsg (command (3, true)); // default instance: command 0
    offline.receiveMsg (command (1, false));
    offline.receiveMsg (nullptr);
    EXPECT_TRUE (log.lines().empty());
}

//==============================================================================
// A preparation that fails leaves the engine IDLE, says why once and broadcasts "offline error":
// a rate the encoder refuses, memory that cannot be had, no private folder; an armed engine whose
// reset cannot prepare falls back to IDLE the same way.
TEST (OfflineTest, AFailedPreparationLeavesTheEngineIdle)
{
    struct Case
    {
        const char* name;
        double rate;
        size_t capacity;
        const char* tmpdir; // nullptr: the test's own
        const char* reason;
    };
    const Case cases[] = {
        { "rate refused", 5.0e6, 1024, nullptr, "FLAC encoder init failed" },
        { "no memory", 48000.0, (size_t) 1 << 60, nullptr, "out of memory" },
        { "no folder", 48000.0, 1024, "/nonexistent/tessivar", OfflineText::folderFailed },
    };
    for (const auto& c : cases)
    {
        for (const bool byReset : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (byReset ? ", by a reset while armed" : ", at ARM"));
            std::optional<ScopedEnv> tmp;
            if (c.tmpdir != nullptr)
                tmp.emplace ("TMPDIR", c.tmpdir);
            Engine engine;
            engine.bringTo (Offline::IDLE);
            if (byReset)
            {
                engine.offline.processEvent (Offline::ARM);
                ASSERT_EQ (engine.offline.getState(), c.tmpdir != nullptr ? Offline::IDLE : Offline::ARMED);
                if (c.tmpdir != nullptr)
                    continue; // no folder: arming itself failed, as the other half shows
                engine.offline.setCaptureQueueCapacity (c.capacity);
                engine.offline.reset (2, 2, c.rate);
            }
            else
            {
                engine.offline.setCaptureQueueCapacity (c.capacity);
                engine.offline.reset (2, 2, c.rate);
                engine.offline.processEvent (Offline::ARM);
            }
            pump();
            EXPECT_EQ (engine.offline.getState(), Offline::IDLE);
            EXPECT_EQ (engine.offline.getCaptureChannel (0), nullptr);
            EXPECT_EQ (engine.log.count (juce::String (" ") + OfflineText::prepareFailed + c.reason), 1);
            EXPECT_EQ (std::count (engine.texts.texts.begin(), engine.texts.texts.end(), OfflineText::offlineError), 1);
        }
    }
}

// A queued command that finds the send queue full does not throw: it is logged and the
// connection is dropped, so that the Session handles the loss.
TEST (OfflineTest, AFullSendQueueDropsTheConnection)
{
    int sockets[2];
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    LogCapture log;
    Offline offline (nullptr);
    auto sender = std::make_shared<RecordingSender> (true, nullptr, sockets[0]);
    sender->start();
    offline.setSender (sender);
    const auto filler = Messages::makeOfflineCmd (Cmd::OFFLINE_STOP);
    sender->send (filler);
    ASSERT_TRUE (sender->waitForWrites (1)); // held: the rest wait in the queue
    for (size_t i = 0; i <= Sender::maxQueued; ++i)
        sender->send (filler);

    offline.setCaptureQueueCapacity (1024);
    offline.processEvent (Offline::CONNECT);
    offline.processEvent (Offline::ARM);
    EXPECT_NO_THROW (offline.processEvent (Offline::PLAYBACK_START)); // command 1 queued
    EXPECT_EQ (offline.getState(), Offline::CAPTURING);
    EXPECT_NO_THROW (offline.processEvent (Offline::CANCEL)); // command 0 queued
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    EXPECT_EQ (log.count (" offline, send cmd failed, dropping the connection: send, queue full"), 2);
    char byte;
    EXPECT_EQ (::recv (sockets[1], &byte, 1, MSG_DONTWAIT), 0) << "the peer sees the connection end";

    sender->release(); // the capture thread's last command waits behind the held write
    offline.setSender (nullptr);
    sender.reset();
    ::close (sockets[0]);
    ::close (sockets[1]);
}

//==============================================================================
// The capture thread drains every queue, keeps the raw samples, uploads them as packets that
// decode to the input quantised to 24 bits (the encoder's tail included) and ends with command 2:
// 10000 samples still queued at the stop all go out first. A cancel before any sample still
// ends with command 2, and a command 3 that follows finds the engine IDLE.
TEST (OfflineTest, TheCaptureThreadUploadsEverySampleBeforeTheEnd)
{
    Engine engine;
    engine.bringTo (Offline::ARMED);
    engine.offline.processEvent (Offline::PLAYBACK_START);
    const int n = 10000; // one block, stopped at once: nearly all of it is still queued at the stop
    juce::Random random (7);
    std::vector<float> left (n), right (n);
    for (int i = 0; i < n; ++i)
    {
        left[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        right[(size_t) i] = random.nextFloat() - 0.5f;
    }
    const float* channels[] = { left.data(), right.data() };
    engine.offline.capture (channels, 2, 0, n);
    engine.offline.processEvent (Offline::PLAYBACK_STOP);

    ASSERT_TRUE (waitUntil ([&] { return ! engine.offline.isWorkerRunning(); }));
    const auto writes = engine.sender->writes();
    ASSERT_FALSE (writes.empty());
    EXPECT_EQ (writes.back().type, Msg::OFFLINE) << "command 2 follows every packet";
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto chan = engine.offline.getCaptureChannel (ch);
        EXPECT_EQ (chan->sent.load(), (uint64_t) n);
        const auto got = uploaded (*engine.sender, ch);
        ASSERT_EQ (got.size(), (size_t) n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (got[(size_t) i], quantised24 (channels[ch][i])) << i;
        EXPECT_EQ (readRaw (chan->getRawFile()), std::vector<float> (channels[ch], channels[ch] + n));
    }
    EXPECT_TRUE (sameCommands (engine.commands(), (std::vector<std::string> { "1q", "2w" })));

    Engine cancelled;
    cancelled.bringTo (Offline::CAPTURING);
    cancelled.offline.processEvent (Offline::CANCEL);
    ASSERT_TRUE (waitUntil ([&] { return ! cancelled.offline.isWorkerRunning(); }));
    ASSERT_TRUE (waitUntil ([&] { return cancelled.commands().size() == 2; }));
    EXPECT_TRUE (sameCommands (cancelled.commands(), (std::vector<std::string> { "0q", "2w" })));
    auto three = std::make_shared<Msg>();
    three->set_msg_type (Msg::OFFLINE);
    three->mutable_offline()->set_cmd (Cmd::OFFLINE_CAPTURE_DONE);
    cancelled.offline.receiveMsg (three);
    EXPECT_EQ (cancelled.offline.getState(), Offline::IDLE);
}

// A capture queue that fills (an uplink slower than the host for long enough), or whose next
// chunk of memory was not prepared in time (a capture thread that has not run yet), never splices
// the take: what follows the first refused block is not queued, and the capture thread drops the
// take with "offline error" and the log line that says which, telling the server to stop, never
// that the upload ended. The host goes on playing meanwhile, or stops before the capture thread
// looks. Arming with the full capacity holds only the first chunks.
TEST (OfflineTest, ACaptureQueueThatRefusesABlockDropsTheTakeWithAnOfflineError)
{
    constexpr int block = 512;
    constexpr size_t prepared = (CaptureQueue::defaultAhead + 1) * CaptureQueue::defaultChunk;
    struct Case
    {
        const char* name;
        size_t capacity, limit;
        const char* logged;
    };
    const Case cases[] = {
        { "full", 8 * block, 8 * block, OfflineText::captureOverflow },
        { "chunks not prepared", OfflineChanOut::queueCapacity, prepared, OfflineText::captureStarved },
    };
    for (const auto& c : cases)
        for (const bool stoppedFirst : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (stoppedFirst ? ", stopped before the capture thread looks" : ", still playing"));
            Engine engine (nullptr, c.capacity);
            engine.bringTo (Offline::ARMED);
            ASSERT_NE (engine.offline.getCaptureChannel (0), nullptr);
            // Armed: only the first chunks (with the full capacity, a twentieth of it).
            EXPECT_LE (engine.offline.getCaptureChannel (0)->queue.heldSamples(),
                       (CaptureQueue::defaultAhead + 1) * std::min (c.capacity, CaptureQueue::defaultChunk));
            ASSERT_TRUE (engine.offline.beginCapture()); // the audio thread's start; its thread is not yet running
            const int played = (int) c.limit + 8 * block;
            std::vector<float> left ((size_t) played), right ((size_t) played);
            for (int i = 0; i < played; ++i)
            {
                left[(size_t) i] = (float) i / (float) played;
                right[(size_t) i] = -left[(size_t) i];
            }
            for (int at = 0; at < played; at += block)
            {
                const float* channels[] = { left.data() + at, right.data() + at };
                engine.offline.capture (channels, 2, 0, block);
            }
            if (stoppedFirst)
            {
                EXPECT_TRUE (engine.offline.endCapture());
            }
            engine.offline.captureStarted();

            ASSERT_TRUE (waitUntil ([&] { return engine.offline.getState() == Offline::IDLE; }, tessivar::test::scaledMs (5000)))
                << "stall: the take was not dropped, state " << Offline::getStateName (engine.offline.getState());
            ASSERT_TRUE (waitUntil ([&] { return ! engine.offline.isWorkerRunning(); }, tessivar::test::scaledMs (5000)));
            ASSERT_TRUE (waitUntil ([&] { return engine.commands().size() >= 2; }));
            std::this_thread::sleep_for (std::chrono::milliseconds (15)); // nothing more follows
            pump (20);

            EXPECT_TRUE (sameCommands (engine.commands(), (std::vector<std::string> { "0q", "1q" }))) << "stopped, never ended as complete";
            EXPECT_EQ (engine.log.count (std::string (" ") + c.logged), 1);
            EXPECT_EQ (std::count (engine.texts.texts.begin(), engine.texts.texts.end(), OfflineText::offlineError), 1);
            for (int ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE (ch);
                const auto chan = engine.offline.getCaptureChannel (ch);
                ASSERT_NE (chan, nullptr);
                EXPECT_EQ (chan->pushed.load(), (uint64_t) (c.limit + block)) << "nothing queued after the first refused block";
                EXPECT_EQ (chan->sent.load(), 0u) << "nothing of the take is uploaded";
                EXPECT_TRUE (uploaded (*engine.sender, ch).empty());
            }
        }
}

// A raw file that cannot be written is logged once; the samples are still uploaded.
TEST (OfflineTest, AFailedRawWriteIsLoggedOnce)
{
    struct rlimit old {};
    ::getrlimit (RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    {
        Engine engine (nullptr, 1 << 20);
        engine.offline.reset (1, 1, 48000.0);
        engine.bringTo (Offline::CAPTURING);
        std::vector<float> block (4096, 0.5f);
        const float* channels[] = { block.data() };
        for (int b = 0; b < 25; ++b) // 400 KB of raw samples
            engine.offline.capture (channels, 1, 0, (int) block.size());
        engine.offline.processEvent (Offline::PLAYBACK_STOP);
        EXPECT_TRUE (waitUntil ([&] { return ! engine.offline.isWorkerRunning(); }));
        EXPECT_EQ (engine.log.countStartingWith (" offline, error writing raw file: "), 1);
        EXPECT_EQ (uploaded (*engine.sender, 0).size(), 25u * 4096u);
    }

    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);
}

// The raw files live in one private folder per engine: mode 0700 under TMPDIR, files 0600, a
// planted link is never followed, and the folder goes with the engine.
TEST (OfflineTest, RawFilesStayInThePrivateFolder)
{
    const auto tmp = juce::File (juce::String (std::getenv ("TMPDIR")))
                         .getChildFile ("offline-private-" + juce::String (juce::Random::getSystemRandom().nextInt (1000000)));
    ASSERT_TRUE (tmp.createDirectory());
    const ScopedEnv env ("TMPDIR", tmp.getFullPathName().toStdString());
    const auto outside = tmp.getChildFile ("outside.txt");
    outside.replaceWithText ("untouched");

    juce::File folder;
    {
        Engine engine;
        engine.bringTo (Offline::ARMED);
        folder = engine.offline.getPrivateFolder();
        ASSERT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder.getParentDirectory(), tmp);
        struct stat info {};
        ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u);
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        {
            ASSERT_EQ (::stat (f.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 0777, 0600u);
        }

        // Links planted under the names the next channels would take, then new channels.
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 1; k < 8; ++k)
                if (const auto name = folder.getChildFile ("in" + juce::String (ch) + "-" + juce::String (k) + ".bin"); ! name.exists())
                {
                    ASSERT_TRUE (outside.createSymbolicLink (name, false));
                }
        engine.offline.processEvent (Offline::DISARM);
        engine.offline.processEvent (Offline::ARM);

        engine.offline.processEvent (Offline::PLAYBACK_START);
        std::vector<float> block (600, 0.25f);
        const float* channels[] = { block.data(), block.data() };
        engine.offline.capture (channels, 2, 0, 600);
        engine.offline.processEvent (Offline::PLAYBACK_STOP);
        ASSERT_TRUE (waitUntil ([&] { return ! engine.offline.isWorkerRunning(); }));
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto raw = engine.offline.getCaptureChannel (ch)->getRawFile();
            EXPECT_EQ (raw.getParentDirectory(), folder);
            EXPECT_FALSE (raw.isSymbolicLink());
            EXPECT_EQ (raw.getSize(), 600 * 4);
        }
        EXPECT_EQ (outside.loadFileAsString(), "untouched");
        EXPECT_EQ (tmp.findChildFiles (juce::File::findFiles, false).size(), 1) << "nothing beside the folder";
    }
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (outside.loadFileAsString(), "untouched");
    tmp.deleteRecursively();
}

// The audio thread ends a take itself at the stop block; the stop event that follows tells it
// once, and the capture thread drains and ends the upload as after any stop.
TEST (OfflineTest, AStopEndedOnTheAudioThreadIsToldOnce)
{
    Engine engine;
    engine.bringTo (Offline::CAPTURING);
    EXPECT_TRUE (engine.offline.endCapture());
    EXPECT_FALSE (engine.offline.endCapture());
    EXPECT_EQ (engine.offline.getState(), Offline::WAIT_FOR_CAPTURE_COMPLETE);
    engine.offline.processEvent (Offline::PLAYBACK_STOP);
    engine.offline.processEvent (Offline::PLAYBACK_STOP);
    pump();
    EXPECT_EQ (engine.texts.texts, std::vector<std::string> { OfflineText::waitForCaptureComplete });
    ASSERT_TRUE (waitUntil ([&] { return ! engine.offline.isWorkerRunning(); }));
    EXPECT_EQ (engine.commands(), std::vector<std::string> { "2w" });
}

// Events from three threads while takes start and end: the audio thread starts, feeds and ends
// each take, the Session's thread raises the starts and stops and resets, the message thread
// arms, cancels and disarms. Nothing deadlocks, every take's thread ends, and destroying the
// engine in the middle of a take ends its thread. (Run under ThreadSanitizer too.)
TEST (OfflineTest, EventsFromThreeThreadsWhileTakesEnd)
{
    auto engine = std::make_unique<Engine> (nullptr, 1 << 16);
    engine->bringTo (Offline::IDLE);
    auto& offline = engine->offline;
    std::atomic<bool> stop { false };
    std::atomic<int> starts { 0 }, stops { 0 };

    std::thread audio ([&] {
        std::vector<float> block (256, 0.1f);
        const float* channels[] = { block.data(), block.data() };
        while (! stop)
        {
            if (offline.beginCapture())
                ++starts;
            for (int i = 0; i < 8; ++i)
                offline.capture (channels, 2, 0, 256);
            if (offline.endCapture())
                ++stops;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    std::thread session ([&] {
        for (int i = 0; ! stop; ++i)
        {
            offline.captureStarted();
            offline.processEvent (Offline::PLAYBACK_STOP);
            if (i % 7 == 0)
                offline.reset (2, 2, 48000.0);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    // At least 1.5 s, and on a slow build until a few takes have started and one has ended.
    const auto begun = std::chrono::steady_clock::now();
    const auto until = begun + std::chrono::milliseconds (1500), latest = begun + std::chrono::milliseconds (tessivar::test::scaledMs (3000));
    const auto enough = [&] { return starts.load() > 5 && stops.load() > 0; };
    for (int i = 0; std::chrono::steady_clock::now() < until || (! enough() && std::chrono::steady_clock::now() < latest); ++i)
    {
        offline.processEvent (i % 3 == 2 ? Offline::CANCEL : Offline::ARM);
        if (i % 5 == 0)
            offline.processEvent (Offline::DISARM);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    stop = true;
    audio.join();
    session.join();
    EXPECT_GT (starts.load(), 5);
    EXPECT_GT (stops.load(), 0);

    // One more take, left running: the engine's end stops its thread.
    offline.processEvent (Offline::CANCEL);
    offline.processEvent (Offline::ARM);
    offline.processEvent (Offline::PLAYBACK_START);
    ASSERT_TRUE (offline.isWorkerRunning());
    engine.reset();
}
