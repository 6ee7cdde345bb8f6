#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/lockfree/spsc_queue.hpp>

#include "offline/Offline.h"
#include "protocol/DeadlineTimer.h"
#include "protocol/Messages.h"
#include "protocol/ServerConnection.h"
#include "protocol/SocketShutdownHandle.h"
#include "audio/AudioInd.h"
#include "audio/AudioPathLock.h"
#include "audio/Bypass.h"
#include "audio/ClientToServer.h"
#include "codec/Codec.h"
#include "audio/ServerToClient.h"
#include "settings/ServerList.h"
#include "session/SignInThread.h"
#include "log/LogRouter.h"
#include "log/TimestampLogger.h"
#include "settings/UserSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class Sender;
class Ping;
class Equip;
class Chain;

/** The hub of the client: the connection to the audio server with its sender, the user
    settings, the offline engine, the records of the server's units and the streaming state.

    Everything the Session does off the audio thread and the user's thread runs as a handler on
    its own thread "Session", one handler at a time in the order posted: the framework timers,
    the pause detector, the connection's reader and the audio thread only post. A handler that
    throws is logged, the connection is closed and the next handler runs.

    It tells the user interface what happened with the fixed action texts of SessionText, and
    listens to the offline engine's texts and to five of the seven host parameters of every rack
    slot.

    Lock order, when more than one is held: decodeLock, encodeLock, audioLock, then one channel
    list lock. mapsLock, accountLock and the logger's lock are innermost.

    Ownership: exactly one per plug-in instance, a member of the processor, constructed after the
    processor's parameter store and destroyed before it. The processor and the store are not
    owned. Units and chains are shared with the panels by std::shared_ptr; the Sender is shared
    with the offline engine. */
class Session : public juce::AudioProcessorValueTreeState::Listener,
                public ServerConnection,
                public juce::ActionBroadcaster,
                private juce::ActionListener,
                public juce::MultiTimer,
                private juce::Thread
{
    // The log comes first: it is attached to the framework's logger before any member can
    // start a thread that logs, and detached only after every such thread has ended.
    struct LoggerInstall
    {
        explicit LoggerInstall (TimestampLogger& l) : logger (l) { LogRouter::attach (logger); }
        ~LoggerInstall() { LogRouter::detach (logger); }
        TimestampLogger& logger;
    };
    TimestampLogger logger;
    LoggerInstall loggerInstall { logger };

public:
    /** The multi-timer ids. The audio-link timer (4) and the pause detector run on their own
        timer threads, so that the audio thread can start them without a lock or allocation. */
    enum TimerId
    {
        streamTimer = 0,
        resetSettleTimer = 1,
        muteTimer = 2,
        pingTimer = 3,
        audioLinkTimer = 4,
        idleTimer = 5,
        userIdleTimer = 6,
    };

    /** The multi-timer's start and stop, which also keep an atomic flag beside each timer:
        the framework's isTimerRunning() takes its timer-list lock, which the audio thread must
        never wait on, so it reads isTimerArmed() instead. A timer that stops itself does so
        through stopTimer() here, which clears the flag. */
    void startTimer (int timerId, int intervalMs) noexcept;
    void stopTimer (int timerId) noexcept;
    bool isTimerArmed (int timerId) const noexcept
    {
        return timerArmed[(size_t) timerId].load (std::memory_order_acquire);
    }

    static constexpr int idleTimeoutMs = 900000;
    static constexpr int userIdleStepMs = 300000;
    static constexpr int audioLinkDelayMs = 100;
    /** Positions of the rack; a configuration from the server is taken only this far. */
    static constexpr int maxRackPositions = 9;

    /** The pause detector waits three block lengths after a block, but never less than this:
        a block a few milliseconds late, or small blocks that a host hands over in bursts, are
        not a host that stopped; one that stopped is still noticed within about 100 ms. */
    static constexpr int pauseFloorMs = 80;
    /** While a take is captured the host is taken for gone only after this long without a
        block: a hiccup of up to a second, after which the host plays on, belongs to the take. */
    static constexpr int takeStallMs = 1500;
    /** The pause detector's period for a host's rate and block size. */
    static int pauseAfterMs (double rate, int block) noexcept;

    enum ConnectionState
    {
        notConnected = 0,
        connecting = 1,
        connected = 2,
    };

    /** Creates the settings, the server list, the offline engine and the 63 rack-slot parameters
        in the store, installs the logger and starts the thread "Session". Connects nothing.
        Call before the processor creates the units' host parameters. [the host's thread] */
    Session (juce::AudioProcessor* processor, juce::AudioProcessorValueTreeState* treeState);

    /** Stops the timers and the thread "Session" (handlers still queued never run), closes the
        connection, logs "session deleted" and saves "cleanShutdown". [the host's thread] */
    ~Session() override;

    //==============================================================================
    // [message]
    /** Makes the server list's entry the current one and broadcasts "server updated". */
    void setCurrentServer (int index);

    /** Stores a new buffering delay choice; while connected, resets the audio path. */
    void setDelay (UserSettings::DelaySize delaySize);

    /** Stores a new transmit format choice; while connected, resets the audio path. */
    void setFormat (UserSettings::Format format);

    /** Applies the log settings and broadcasts "settings updated". */
    void updateSettings();

    std::map<int, std::shared_ptr<Equip>> getEquipList() const;
    std::map<int, std::shared_ptr<Chain>> getChainList() const;

    /** The meter values of a rack slot while the host plays, else zeros. */
    AudioInd getAudioIndicators (int slot);

    //==============================================================================
    // [any]
    /** The parameter store of the processor that owns the Session, whose parameters the panels
        and strips attach to; not owned. Null only for a Session made without one. */
    juce::AudioProcessorValueTreeState* getParameterStore() const noexcept { return treeState; }

    /** The audio waiting in each return ring for the output, in milliseconds at the host's rate,
        by host output channel (empty until the audio path is built). Taken under the return
        channels' lock, which the audio thread never waits for. [any but audio] */
    std::vector<double> getReturnFillMs() const;

    //==============================================================================
    // [any]
    /** Restarts the fixed idle timer and, while "enableIdleTimeout" is on, the user's one. */
    void resetIdleTimers();

    /** Rebuilds the audio path for the current host settings, buffering delay and transmit
        format: new channels, rings, resamplers and delay lines, playout from the start, the
        server told while connected, the latency reported. With clearQueuedAudio, audio still
        queued for sending is dropped first. Throws what the codecs throw on start-up.
        [Session, message, or the host's thread] */
    void reset (bool clearQueuedAudio);

    /** Sends a transport command to the server (only while connected). [any but audio] */
    void sendAudioCmd (ClientAudio::msg_audio_cmd::audio_cmd_e cmd);

    /** The work at a playback stop found by the pause handler: balances the queues at both ends,
        restarts the idle timers, mutes the output for twice the delay and tells a capturing
        offline engine. (A stop found by the audio thread does the ring part there and the rest
        on the thread "Session".) [Session] */
    void playbackStop();

    /** Posts a handler to the thread "Session". Handlers run one at a time, in posting order;
        an exception leaving one is logged and closes the connection, and the next one runs.
        Handlers still queued when the destructor stops the thread never run. */
    template <typename Handler>
    void post (Handler&& handler)
    {
        boost::asio::post (ioContext, std::forward<Handler> (handler));
    }

    std::shared_ptr<Sender> getSender() const;

    int getConnectionState() const noexcept { return connectionState.load(); }
    /** How many connections have been granted so far; a new one counts before its state is
        "connected". */
    int getConnectionCount() const noexcept { return connectionCount.load(); }
    double getDelayMs() const noexcept { return delayMs.load(); }
    int getSamplesToBuffer() const noexcept { return samplesToBuffer.load(); }
    float getCreditBalance() const noexcept { return creditBalance.load(); }
    float getCreditCostPerHour() const noexcept { return creditCostPerHour.load(); }
    int64_t getIdleDeadlineMs() const noexcept { return idleDeadlineMs.load(); }
    int64_t getUserIdleDeadlineMs() const noexcept { return userIdleDeadlineMs.load(); }

    juce::String getEmail() const;
    void setEmail (const juce::String&);
    /** The password in memory: empty until the stored one has been looked up (see
        isPasswordLookupPending), or what was typed since. */
    juce::String getPassword() const;
    /** A typed password; it is kept over the stored one whenever that lookup ends. */
    void setPassword (const juce::String&);
    /** True until the stored password's lookup in the secret store has ended; the lookup runs on
        a thread of its own and then sends a change message through passwordLookupEnd. */
    bool isPasswordLookupPending() const noexcept { return passwordLookupPending.load(); }
    juce::ChangeBroadcaster passwordLookupEnd;
    juce::String getNews() const;
    juce::String getServerName() const;

    /** The host's settings as the audio path last took them. */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }

    //==============================================================================
    // The audio road
    // [the host's thread]
    /** Takes the host's sample rate, largest block size and channel counts (call reset after). */
    void setHostSettings (double newSampleRate, int newBlockSize, int newNumInputs, int newNumOutputs) noexcept;

    /** Takes new host channel counts; the rate and block size stay (call reset after). */
    void setChannelCounts (int newNumInputs, int newNumOutputs) noexcept;

    /** With true, a reset leaves its latency report to the next audio block (hosts that must
        not be told of a latency change from inside their own reset call). */
    void setLatencyReportDeferred (bool deferred) noexcept { latencyReportDeferred = deferred; }

    // [audio]
    /** Turns the block's input into its output, in place: the returned stream once it plays,
        the input looped back one buffering delay later before that, the delayed input when
        bypassed. Never allocates, never waits for another thread: a block that meets a reset
        in progress comes back silent. */
    void processBlock (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    // [Session]
    /** The streaming timer's work: reports the return queues, keeps the queue statistics, and
        sends what waits in the rings towards the server as AUDIO messages. */
    void streamTick();

    //==============================================================================
    // Read and written directly by the editor, the offline windows and the state restore.
    UserSettings userSettings;
    ServerList serverList;
    Offline offline;

private:
    friend class SessionTestAccess;

    //==============================================================================
    // [any] framework callbacks; each only posts
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void run() override;
    void messageReceived (const juce::MemoryBlock& message) override;
    void framesDelivered() override;
    void connectionMade() override;
    void connectionLost() override;
    void postReceived (std::vector<Messages::MsgPtr> messages) noexcept;
    void hiResTimerCallback();
    void timerCallback (int timerId) override;
    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    // [Session] handlers
    void handleConnectionMade (SocketShutdownHandle socketHandle, uint64_t connectionGeneration);
    void handleConnectionLost();
    void handleMessage (Messages::MsgPtr message);
    void handleTimer (int timerId);
    void handlePause();
    void handleOfflineText (const juce::String& text);
    void handleRingFull();
    /** Sends the audio links of the rack slots that changed, and first the rack configuration
        when one was kept; while a result arrives it keeps both and tries again later. */
    void sendAudioLinks();
    /** While a result arrives, keeps what is marked to be sent (the rack, changed slots) for a
        later try; true while one arrives. */
    bool holdWhileAResultArrives();
    void releaseIdleUnits (int timerId);

    // [any]
    template <typename Handler>
    void postFromCallback (const char* where, Handler&& handler) noexcept;
    void log (const juce::String& text) const;
    /** False when the message did not go: held (isSendingHeld), no sender, or a sender that
        takes nothing (not yet started, or stopped by a failed write). */
    bool sendIfAllowed (Messages::MsgPtr message);
    void sendIfAllowed (std::vector<Messages::MsgPtr>& messages); // all together, in order
    bool isResultArriving() const noexcept { return offline.getState() == Offline::RECEIVING; }
    /** Keeps what a result holds back for the link timer, which sends it once the result has come. */
    void holdSettings (bool config) noexcept;
    /** sendConfig, with or without its reset of the audio path for two sites. */
    void configure (bool applyResetRule);
    void restartPauseDetector() noexcept;
    void startLinkTimer() noexcept;
    void setSender (std::shared_ptr<Sender>);
    void loadAudioSettings();

    struct TransmitFormat
    {
        double sampleRate;
        CodecType type;
        CodecBitDepth depth;
        CodecBitRate bitRate;
    };
    /** Sets the transmit rate and codec from the user's format setting; returns what it set. */
    TransmitFormat loadFormat();

    /** The rows of the rack configuration in `state` (its "rack" child, made when missing),
        read under the rack lock. */
    std::vector<Messages::RackRow> readRackRows (juce::ValueTree state);

    //==============================================================================
    juce::AudioProcessorValueTreeState* treeState;
    std::atomic<int> connectionState { notConnected };
    std::atomic<int> connectionCount { 0 };
    std::atomic<int> playoutState { 0 };
    std::map<int, AudioInd> audioIndicators;
    juce::AudioProcessor* processor;

    boost::asio::io_context ioContext;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> workGuard;
    std::shared_ptr<Ping> ping;

    // Rack slots (bit n = slot n) whose audio-link parameters changed since the last audio-link
    // message; set from any thread, the audio thread included, without a lock.
    std::atomic<uint32_t> changedSlots { 0 };
    // A rack configuration kept while a result arrives, and anything kept at all (see isSendingHeld).
    std::atomic<bool> configHeld { false }, settingsHeld { false };

    std::atomic<bool> paused { false }, codecConfirmed { false }, latencyPending { false },
        playoutStartPending { false }, hostPlaying { false }, hostWasPlaying { false };
    // When the last audio block began (juce::Time::getMillisecondCounterHiRes()): the pause
    // handler of a take tells a host that stopped calling from one that came back meanwhile.
    std::atomic<double> lastBlockStartMs { 0.0 };

    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 512 }, numInputs { 2 }, numOutputs { 2 };
    std::atomic<int64_t> idleDeadlineMs { 0 }, userIdleDeadlineMs { 0 };
    std::atomic<double> delayMs { 1200.0 };
    std::atomic<int> connDelayMs { 0 };
    std::atomic<bool> shuttingDown { false };
    std::atomic<int> samplesToBuffer { 0 };
    int playoutCount = 0, playoutTarget = 0;
    std::atomic<double> serverSampleRate { 48000.0 };
    int64_t lastPlayheadSamples = 0;
    std::atomic<CodecType> codecType { FLAC };
    std::atomic<CodecBitDepth> codecBitDepth { BIT_DEPTH_24 };
    std::atomic<CodecBitRate> codecBitRate { BIT_RATE_LOSSLESS };

    mutable juce::CriticalSection accountLock; // email, password, news, serverName, passwordToRemember
    std::optional<juce::String> passwordToRemember;
    juce::String email, password, news, serverName;
    bool passwordTyped = false; // under accountLock: set by setPassword
    std::atomic<float> creditBalance { 0.0f }, creditCostPerHour { 0.0f };

    mutable std::mutex senderLock;
    std::shared_ptr<Sender> sender;

    // [network] The messages of the reader's read in progress, posted together when it ends.
    std::mutex receivedLock;
    std::vector<Messages::MsgPtr> received;

    mutable juce::CriticalSection mapsLock; // equipMap, chainMap
    std::map<int, std::shared_ptr<Equip>> equipMap;
    std::map<int, std::shared_ptr<Chain>> chainMap;

    juce::CriticalSection encodeLock, decodeLock;
    AudioPathLock audioLock;

    // [Session] The stream tick's working storage, kept from tick to tick so that a warm tick
    // allocates neither its lists nor the envelopes it sends.
    struct TickStore
    {
        std::vector<double> fill;
        std::vector<Messages::MsgPtr> messages;
        Messages::EnvelopePool queueSizes { ClientAudio::msg_base::QUEUE_SIZE, 4 };
        Messages::EnvelopePool audio { ClientAudio::msg_base::AUDIO, 64 };
    } tickStore;

    std::atomic<int> queueTickCount { 0 };
    std::atomic<float> lastReturnMs { 0.0f }, lastServerMs { 0.0f };
    // Set by every audio block, taken by the streaming tick: a tick that finds no block since
    // the one before comes during a host stall, while the return rings only fill.
    std::atomic<bool> blockSinceTick { false };
    // [audio] writes, the streaming tick reads: the first return ring's fill as the last block
    // left it. Read at the tick instead, it would count what arrived since, with no block to
    // play it, and the correction at a pause would drop that from the ring for good.
    std::atomic<double> returnFillAtBlockMs { 0.0 };
    std::atomic<int> blocksSkipped { 0 }; // [audio] blocks that found the audio path being rebuilt
    int64_t captureBackoff = 0; // [audio] only
    // The capture events of a take's back-off, one per block, are folded into one while the
    // last one raised is still queued, so that they never take the room of a start or a stop.
    struct CaptureTally
    {
        int64_t kept = 0, dropped = 0;
        double backoffLeft = 0.0, first = 0.0, next = 0.0;
        bool any = false;
    };
    CaptureTally captureTally;                         // [audio] only
    std::atomic<bool> captureEventQueued { false };   // set by the audio thread, cleared by "Session"

    //==============================================================================
    // The audio road: channels towards the server and back, delay lines, and what the audio
    // thread hands to the thread "Session".
    /** Something the audio thread found that needs slow work (log lines, messages, timers). */
    struct AudioEvent
    {
        enum Kind
        {
            transportStart,     // a: new play-head position; b: back-off in samples (-1: none)
            transportStop,      // b: queue difference in ms (NaN: too few ticks to correct); c: 1 when
                                // the return rings are still to be corrected (seen during a reset)
            resume,
            latency,            // a: samples
            capture,            // a: kept; b: back-off left; c: dropped; d, e: samples (NaN: none);
                                // the sums of the blocks folded into it, the samples of the last
            returnSurplus,      // a: return channel; b: samples dropped
            underflowOver,      // a: output samples missing in the episode; b: its length in samples
        };
        Kind kind;
        int64_t a = 0;
        double b = 0.0, c = 0.0, d = 0.0, e = 0.0;
    };

    // [audio]
    /** Queues the event; false when it found no room (never for a start or a stop). */
    bool raiseAudioEvent (const AudioEvent& event) noexcept;
    void raiseUnderflow() noexcept;
    void raiseRingFull() noexcept;
    /** Follows the host's transport; `audioPathHeld` is false while a reset holds the audio
        lock, when the return rings are left alone. */
    void followTransport (bool audioPathHeld) noexcept;
    void captureInput (const juce::AudioBuffer<float>& buffer) noexcept;
    void playOut (juce::AudioBuffer<float>& buffer, int numSamples, bool playStartedFromPrebuffer,
                  int& missing) noexcept;
    void followUnderflow (int missing, bool counted, int numSamples) noexcept;
    void applyRecord (const double* record) noexcept;
    float correctReturnRingsOnAudioThread() noexcept;

    // [audio] or [Session]: the return rings' correction at a playback stop
    /** The server's queue less the return ring's fill, in ms and clamped to 600 either way, or
        NaN while fewer ticks than `ticksForCorrection` measured them; the measuring starts again. */
    float takeReturnCorrectionMs() noexcept;
    /** Moves every return ring by half of `deltaMs`: zeros added through `addZeros` (the audio
        thread's way into the ring, or the thread "Session"'s), or as many samples dropped. */
    void correctReturnRings (float deltaMs, void (ServerToClientChan::*addZeros) (int));
    static constexpr int ticksForCorrection = 11;
    void dropReturnSurplus (int numSamples) noexcept;

    /** How far a return ring may run ahead of the buffering delay before the surplus is dropped. */
    static constexpr double returnSurplusMarginMs = 250.0;

    // [Session] the return side, for the dispatcher (decodeLock held for audio)
    void appendReturnAudio (int channel, const std::string& packet);
    void appendReturnIndicator (int equipId, int indId, double value);
    void appendReturnSlotIndicator (int slot, float left, float right, bool clipLeft, bool clipRight);

    // [any] on the message thread at once, from any other thread through a message
    void reportLatency (int samples);

    // [Session]
    void handleAudioEvents();
    void finishPlaybackStop (float delta);
    void sendCorrection (float delta);

    /** Sets the processor's latency on the message thread, from where the framework tells the
        host (through the host's run loop once the host has given the plug-in one). A report on
        its way or running when the Session goes is safe: detach() lets the processor go under
        the lock that the report holds. */
    struct LatencyReport : juce::AsyncUpdater
    {
        explicit LatencyReport (juce::AudioProcessor* p) : processor (p) {}
        ~LatencyReport() override { detach(); }

        // [any]
        void detach()
        {
            cancelPendingUpdate();
            const juce::ScopedLock sl (lock);
            processor = nullptr;
        }

        // [message]
        void handleAsyncUpdate() override
        {
            const juce::ScopedLock sl (lock);
            if (processor != nullptr)
                processor->setLatencySamples (samples.load());
        }

        juce::CriticalSection lock;
        juce::AudioProcessor* processor;
        std::atomic<int> samples { 0 };
    };
    LatencyReport latencyReport { processor };

    ClientToServer clientToServer;
    ServerToClient serverToClient;
    std::unique_ptr<Bypass> bypass;
    juce::SpinLock indicatorLock; // audioIndicators; the audio thread only tries it
    std::atomic<bool> latencyReportDeferred { false };
    /** Counts the moments from which the answers a server still owes may change (a command to
        its audio, a queue correction, a server that ran dry): what the return channels learnt
        of them before is forgotten. */
    std::atomic<int> returnDebtEpoch { 0 };
    std::atomic<bool> muteRequested { false }; // a stop was seen; timer 2 is about to start
    boost::lockfree::spsc_queue<AudioEvent, boost::lockfree::capacity<256>> audioEvents;
    static constexpr size_t reservedForTransport = 8; // places only a start or a stop may take
    // What may come with every block is counted, never queued, so that it cannot crowd a
    // transport change out of the queue.
    std::atomic<uint32_t> underflowsRaised { 0 };
    // An underflow episode, audio thread only: it ends once a second has played with nothing
    // missing, and is told once when it starts and once, with its length, when it ends.
    struct UnderflowEpisode
    {
        bool running = false;
        int64_t missing = 0;       // output samples that found the ring empty
        int64_t length = 0;        // from its first block to the end of its last short one
        int64_t sinceShort = 0;    // samples played whole since its last short block
    } underflowEpisode;
    std::atomic<bool> ringFullRaised { false };
    DeadlineTimer audioEventWake { "Audio events", [this] {
        audioEventWake.stop();
        post ([this] { handleAudioEvents(); });
    } };

    // Whether each multi-timer is running, for the audio thread (see isTimerArmed()).
    std::array<std::atomic<bool>, (size_t) userIdleTimer + 1> timerArmed {};

    // Timer threads last, so that they are gone before anything their callbacks touch.
    std::atomic<bool> linkTimerArmed { false };
    DeadlineTimer linkTimer;
    DeadlineTimer pauseDetector;

    //==============================================================================
    // Connection: outgoing commands, sign-in and connect, message dispatch and the ping
public:
    // [any] but the audio thread; each does nothing unless connected. While the offline engine
    // receives a result nothing goes: the rack configuration and the rack slots' audio links are
    // kept by the Session and sent once the result has come, before anything else that was held
    // (isSendingHeld); sendSetControl tells its caller, which keeps the control for later.
    // Sender::send's "send, queue full" passes to the caller.
    /** Sends the rack configuration, one row per rack position, as the rack is when it goes. */
    void sendConfig();

    /** Sends one control of one unit; the value is sent as the nearest float. @returns false
        when the message could not go now and should be sent again later: while the offline
        engine receives, or while the connection's sender takes nothing; true when it was queued,
        and when not connected (nothing is sent: a new connection brings every control up to
        date anyway). Only a queued message is logged. */
    bool sendSetControl (int equipId, int ctrlId, double value);

    /** Sends a block of MIDI bytes for one unit; the bytes are copied before it returns. */
    void sendMidi (int equipId, int channel, const unsigned char* data, unsigned int length);

    /** True while the settings the user makes are held back: while the offline engine receives
        a result, and after it until the Session has sent the rack configuration and audio links
        it kept meanwhile (so that the server hears the rack before the controls of its units).
        [any] */
    bool isSendingHeld() const noexcept { return isResultArriving() || settingsHeld.load(); }

    /** Starts an attempt to sign in and connect to the current server on the sign-in thread and
        returns at once. An attempt asked for while one runs follows it; attempts never overlap.
        [any] */
    void tryToConnect();

    /** Starts an attempt as tryToConnect() does, remembering the password first (for the stored
        e-mail address, in the user settings' secret store) on the sign-in thread, so that a slow
        secret store never holds the caller. [message] */
    void rememberPasswordAndConnect (const juce::String& newPassword);

    /** Held by every reader and writer of the "rack" child of the parameter store's state (the
        editor, the processor's save and restore, the Session's handlers). [any] */
    juce::CriticalSection rackLock;

    /** The server's queue fill as its last QUEUE_SIZE gave it. */
    float getServerQueueMs() const noexcept { return (float) clientToServer.serverQueueMs.load(); }
    int getConnDelayMs() const noexcept { return connDelayMs.load(); }

    /** Saved host state: writes "server" (the current server index) and "connected" (whether
        the connection is open) into the state's "settings" child. [the host's thread] */
    void saveConnectionState (juce::ValueTree settings) const;

    /** Saved host state, for a fresh state only: chooses the saved server (a position outside
        the list is brought to its nearest end), starts a connection attempt when the state was
        connected, and sends the restored rack when a connection is open now and the offline
        engine does not receive. [the host's thread] */
    void restoreConnectionState (juce::ValueTree state);

    /** True for a saved state's age that counts as fresh: from 0 to 399 ms. A state from the
        future is old: it comes from outside and must not make every later load connect. */
    static bool isFreshStateAge (juce::int64 ageMs) noexcept { return ageMs >= 0 && ageMs <= 399; }

    /** The two server sites whose servers want the audio path reset after each configuration. */
    static const char* const resetOnConfigSites[2];

private:
    // [network] reader thread
    void timePingReply();

    // [Session] handlers of the server's messages
    void handleConnRsp (const ClientAudio::msg_conn_rsp&);
    void handleStatusRsp (const ClientAudio::msg_status_rsp&);
    void handleConfigure (const ClientAudio::msg_configure&);
    void handleSetCodec (const ClientAudio::msg_set_codec&);
    void handleIndicator (const ClientAudio::msg_indicator&);
    void handleAudio (const ClientAudio::msg_audio&);
    void handleQueueSize (const ClientAudio::msg_queue_size&);
    void handleAudioLinkInd (const ClientAudio::msg_audio_link_ind&);
    void sendTimerPing();


    // [sign-in thread]
    void runSignIn (SignInThread&);
    void connectToServer (SignInThread&);
    juce::String connStatusToken() const;

    // [the host's thread]
    /** Sends the wire library's own messages to the log instead of stderr (once per process). */
    static void routeProtobufLog();
    /** Ends the sign-in thread (cutting its web request short). */
    void endConnectionThreads();

    // [password lookup thread]
    /** Reads the stored password from the secret store, which can take seconds, into memory. */
    void lookUpStoredPassword();

    std::atomic<bool> passwordLookupPending { true };
    juce::WaitableEvent passwordLookupEnded { true }; // signalled once the lookup has ended
    SecretStore::Cancel passwordLookupCancel;         // the destructor cuts a lookup short with it
    std::unique_ptr<juce::Thread> passwordLookup;     // made by the constructor, ended by the destructor

    std::mutex signInLock; // creation and end of the sign-in thread
    std::atomic<int> signInTimeoutMs { 20000 }; // the sign-in request's whole time-out
    std::unique_ptr<SignInThread> signInThread;

    static constexpr int defaultSenderWatchdogMs = 12000;
    // The period after which the Sender cuts off a write that has not returned (tests shorten it).
    std::atomic<int> senderWatchdogMs { defaultSenderWatchdogMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
};
