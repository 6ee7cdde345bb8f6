#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "ClientAudioMsgs.h"
#include "offline/OfflineChanOut.h"
#include "offline/PrivateFolder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OfflineChanIn;
class OfflineResultWriter;
class Sender;
class UserSettings;
class WaveLoader;

/** The offline engine: captures a take of the track while the host plays (or uploads a loaded
    wave file), uploads it to the server losslessly, has the server process it and receives the
    processed result.

    Events arrive from the Session (connection made and lost, playback start and stop, the
    server's offline commands), from the offline windows and from the engine's own worker. Every
    event but the audio thread's playback start runs one transition of the state machine at a
    time under one recursive lock (so that a transition may raise another inside it); the state,
    the counters and the stop requests are atomics that any thread may read. No lock is held
    while a worker is joined or a frame is written to the socket: commands that are written at
    once go out after the transition has left its lock.

    A loaded wave file is checked before anything changes, then uploaded by the upload thread in
    blocks of uploadBlockSamples through channels of its own channel count and rate; the host's
    channel counts and rate, which arming prepares for, are kept apart from the file's.

    The capture channels are made when the engine is armed, so that the playback start on the
    audio thread only switches the state (beginCapture) and capture() only pushes into lock-free
    queues; the capture thread drains them, keeps the samples in raw files in the engine's private
    folder, encodes and uploads them, and ends the upload with command 2.

    Ownership: a member of the Session, built with the Session's user settings (not owned); it
    shares the connection's Sender with the Session. At most one worker thread runs at a time; the
    destructor stops and joins it, then removes the private folder with everything in it. */
class Offline : public juce::ActionBroadcaster
{
public:
    enum Event
    {
        CONNECT,
        DISCONNECT,
        ARM,
        LOAD_START,
        LOAD_STOP,
        DISARM,
        PLAYBACK_START,
        PLAYBACK_STOP,
        CAPTURE_COMPLETE,
        CANCEL,
        START_PROCESSING,
        PROCESS_COMPLETE,
    };
    static constexpr int numEvents = PROCESS_COMPLETE + 1;

    enum State
    {
        DISCONNECTED = 0,
        IDLE,
        ARMED,
        CAPTURING,
        WAIT_FOR_CAPTURE_COMPLETE,
        CAPTURED,
        LOADING,
        RECEIVING,
        PROCESSED,
    };
    static constexpr int numStates = PROCESSED + 1;

    /** One entry of the batch list: the file and its status (0 waiting, 1 processing,
        2 complete, 3 error). */
    struct BatchItem
    {
        juce::File file;
        int status = 0;
    };

    /** The list of capture channels, index = host input channel. */
    using ChanList = std::vector<std::shared_ptr<OfflineChanOut>>;

    static constexpr int capturePassSamples = 2048; // taken per channel and pass at least
    static constexpr int capturePassMs = 10;        // the pause between passes
    static constexpr int uploadBlockSamples = 16384; // read, encoded and sent per channel and block
    static constexpr int uploadPauseMs = 10;         // the pause after every block of a file

    explicit Offline (UserSettings* userSettings);
    ~Offline() override;

    // [any]
    /** The engine's state; read without a lock from the audio, Session, message and host threads. */
    State getState() const noexcept { return (State) state.load(); }

    static const char* getEventName (Event event) noexcept;
    static const char* getStateName (int state) noexcept;

    /** Applies one event to the state machine; pairs of event and state that it does not list
        are ignored. Never throws. ARM makes the capture channels (one per host input) and
        DISARM drops them, so that a capture never allocates on the audio thread. A preparation
        that fails (memory, raw files, a rate the encoder refuses) leaves the engine IDLE, is
        logged and broadcasts "offline error". [any but audio; the audio thread uses
        beginCapture()] */
    void processEvent (Event event);

    /** Uploads a wave file, read where it lies: checks it (a usable wave file at a rate the
        lossless codec carries, no more channels than the host has inputs), takes its channel
        count and rate, raises LOAD_START and starts the upload thread. During a running batch it
        first marks the current item as processing and broadcasts "loading audio". A refused
        file broadcasts "load failed - format" or "load failed - count" and leaves the engine,
        its channels and its worker as they were; outside IDLE nothing is tried (logged). True
        when the upload thread was started. Never throws. [message, Session] */
    bool loadAudio (juce::File file);

    /** Asked for by whoever resets the connection on "load start" (the Session does: its reset
        tells the server to reset and sends the codec again): an upload then starts only once
        that reset has come (at most loadResetWaitMs), so that the server meets the reset before
        the file, never in the middle of it. [any] */
    void setUploadWaitsForReset (bool on) noexcept { uploadWaitsForReset = on; }
    static constexpr int loadResetWaitMs = 10000;

    /** Said by whoever asked for the wait above once its reset for one "load start" is done,
        one call per "load start". Only these count: a reset for anything else (the stop of the
        last file, for example, whose notice may still be on its way when the next load starts)
        does not let an upload start. [any] */
    void loadResetDone() noexcept { ++loadResetsDone; }

    // [audio]
    /** The audio thread's part of PLAYBACK_START: ARMED becomes CAPTURING in one step, nothing
        else (no log, no message). Returns true when this call made the change; the caller then
        has captureStarted() run off the audio thread. */
    bool beginCapture() noexcept;

    /** The audio thread's part of PLAYBACK_STOP: CAPTURING becomes WAIT_FOR_CAPTURE_COMPLETE in
        one step, before the stop block's input would be captured; nothing else. The event itself
        still follows off the audio thread. Returns true when this call made the change. */
    bool endCapture() noexcept;

    /** While CAPTURING, hands the samples from `from` to `numSamples` - 1 of each channel that
        has a capture channel to it, and adds their count to its `pushed`. A block that finds a
        queue full, or its next chunk not prepared in time, ends what the take keeps: nothing
        more is queued, and the capture thread
        drops the take with "offline error" (CANCEL, so that the server processes nothing).
        Never waits and never allocates. */
    void capture (const float* const* channels, int numChannels, int from, int numSamples) noexcept;

    /** A host that stopped calling the plug-in in the middle of a take, for `silentMs`, without
        stopping its transport: while CAPTURING the take is dropped as incomplete (logged, CANCEL,
        "offline error"), never offered as the track. False when no take was being captured.
        [any but audio] */
    bool dropTakeHostGone (double silentMs);

    /** What stopped the last run that ended with "offline error", in words for the user (empty
        before any). [any] */
    juce::String getErrorCause() const;

    // [Session]
    /** The rest of a capture start that beginCapture() made: logs the event, queues OFFLINE
        command 1, starts the capture thread and broadcasts "capture start". */
    void captureStarted();

    // [any]
    /** The capacity of the capture queues made from now on (OfflineChanOut::queueCapacity
        unless changed; tests use small ones). */
    void setCaptureQueueCapacity (size_t samples) noexcept { captureQueueCapacity = samples; }

    /** The capture channel of a host input channel, or none. */
    std::shared_ptr<OfflineChanOut> getCaptureChannel (int channel) const;

    /** Takes the host's channel counts and rate; they are kept for arming whatever the state.
        Acts only while DISCONNECTED, IDLE or ARMED:
        stops and joins a worker still held (no lock held meanwhile), then, serialised with the
        transitions, makes the capture channels anew for the new inputs and rate while ARMED
        (the old ones stay in use until the new ones are complete), else drops them. The result
        channels are dropped too, except while DISCONNECTED after a finished result (PROCESSED
        when the connection went), which is kept to be saved: the next CONNECT makes it PROCESSED
        again. Call it with
        no audio lock held. [any but audio] */
    void reset (int numInputChannels, int numOutputChannels, double sampleRate);

    /** True while DISCONNECTED with a processed result kept from the lost connection, not yet
        saved or cancelled (its file and result channels are still there). [any] */
    bool holdsKeptResult() const;

    /** A kept result that the user saved or cancelled while disconnected: its channels and file
        go, and the next connection starts IDLE. Nothing while connected or with no result kept
        (a CANCEL alone, which the connection's loss raises too, keeps it). [any but audio] */
    void releaseKeptResult();

    /** True while PROCESSED with a result kept from an earlier connection: it can be saved or
        cancelled, not processed again (the new connection's server has no upload). [any] */
    bool isResultCarried() const noexcept { return resultCarried.load(); }

    /** Handles an OFFLINE or OFFLINE_AUDIO message from the server; other types are ignored.
        [Session] */
    void receiveMsg (std::shared_ptr<ClientAudio::msg_base> message);

    /** Builds an OFFLINE message with the command and logs it; writes it at once when sendNow is
        true (inside a transition: once the transition has left its lock), else queues it. A
        command or upload written at once goes out after the engine's commands still queued, so
        that a stop queued for the last upload never reaches the server after the next one began.
        Nothing is sent while the engine has no Sender. A queue that is full is logged and the
        connection is dropped, so that the Session handles a lost connection. [any] */
    void sendOfflineCmd (ClientAudio::msg_offline_offline_cmd_e cmd, bool sendNow);

    /** The connection's Sender, or none once the connection is lost. [Session] */
    void setSender (std::shared_ptr<Sender> newSender);
    std::shared_ptr<Sender> getSender() const;

    int getNumInputChannels() const noexcept { return numInputChannels.load(); }
    int getNumOutputChannels() const noexcept { return numOutputChannels.load(); }
    double getCaptureRate() const noexcept { return captureRate.load(); }

    /** The private folder of the raw files and results (none until the first capture channels). */
    juce::File getPrivateFolder() const;

    /** True while a worker thread is held and has not ended. */
    bool isWorkerRunning() const;

    /** The result file of the last processing start (none before, after CANCEL or a failure). */
    juce::File getProcessedFile() const;

    /** A result channel (counters, overview points), or none. Hold it only briefly: its samples
        change on the Session thread. */
    std::shared_ptr<OfflineChanIn> getResultChannel (int channel) const;
    int getNumResultChannels() const;

    //==============================================================================
    // Read by the offline windows, written where noted.
    std::atomic<uint64_t> expectedOutputLength { 0 }; // processed samples expected per channel
    std::atomic<uint64_t> uploadedLength { 0 };       // samples uploaded, stored at a processing start
    std::atomic<double> outputRate { 48000.0 };       // [message] the strip's rate choice
    std::atomic<int> displayWidth { 0 }, displayHeight { 0 }; // [message] the waveform overview's size

    // The batch run: the batch window fills the list, picks the folder and opens, starts and closes
    // the run under batchLock (batchState also changes without it, being atomic); the engine
    // marks the items and moves batchIndex on the Session thread, under the same lock. Readers
    // that draw the list copy it under the lock.
    juce::CriticalSection batchLock;
    std::vector<BatchItem> batchFiles;
    std::atomic<int> batchState { 0 }; // 0 closed, 1 open, 2 running, 3 done
    std::atomic<int> batchIndex { 0 };
    juce::File batchOutputDir;

    // The waveform overview, under pathLock.
    juce::CriticalSection pathLock;
    juce::Path waveformPath;

private:
    /** Notes the cause (see getErrorCause) and broadcasts "offline error". [any] */
    void reportError (const juce::String& cause);

    mutable juce::CriticalSection causeLock;
    juce::String errorCause;

    struct Worker
    {
        std::thread thread;
        std::atomic<bool> cancel { false };
        std::atomic<bool> done { false };
    };

    /** Serialises the transitions (recursively); on leaving the outermost one, writes the
        commands that were to go out at once. */
    class EventScope;

    void setState (State newState) noexcept { state = (int) newState; }
    bool changeState (State from, State to) noexcept;
    /** One transition; false when the state changed under it (the audio thread), to be retried. */
    bool applyEvent (Event event);
    void log (const juce::String& text) const;

    // Transition steps, under the event lock.
    bool prepareCapture (size_t capacity);
    /** The host's counts and rate become the engine's again (arming after a loaded file). */
    void useHostFormat();
    void startCaptureWork();
    void startProcessing (bool clearSender);
    void cancelWorker();
    void clearWaveform();
    /** PROCESS_COMPLETE during a batch run: the result goes into the output folder under a name
        of its own, the item is marked, and the next file is loaded or the run ends. */
    void batchStep();
    /** Ends a running batch: "batch done", batchState 3; the state is left to the caller. */
    void endBatchRun();
    /** An error that abandoned the current file during a run: its item is marked 3 and the run
        ends, the engine staying where the error left it. */
    void failBatchRun();
    /** A lost connection closes the batch: list emptied, batchState 0, "batch done". */
    void closeBatch();
    /** Copies the result into the output folder under the input's name with "-morlade" (a free
        variant of it), never replacing a file; the file written, or none. */
    juce::File copyBatchResult (const juce::File& result, const juce::File& input, const juce::File& folder);

    /** Makes one capture channel per input channel (reusing unused ones of the same count and
        capacity); throws on failure, leaving the old channels. */
    void setupOutChans (size_t capacity);
    /** New channels at the rate, not yet published; throws on failure. */
    std::shared_ptr<ChanList> makeOutChans (int count, double rate, size_t capacity);
    /** Drops the capture channels once the audio thread is out of them. */
    void clearOutChans();
    /** Publishes a new channel list to the audio thread and frees the old one once it is out. */
    void publishOutChans (std::shared_ptr<const ChanList> list);

    // The receiving side (under resultLock inside) and the waveform overview.
    /** One result channel per output channel, at the output rate, with the overview's
        samples per point for the expected length. */
    void setupInChans();
    /** A new result file and writer in the private folder; the previous ones go first. */
    void setupWavFile();
    /** OFFLINE_AUDIO while a result is open: decode, keep, write what every channel holds. */
    void receiveAudio (const ClientAudio::msg_offline_audio& audio);
    /** At a processing start: a result without a file is failed at once. */
    void checkResultOpened();
    /** At PROCESS_COMPLETE: closes the result to further audio, logs what each channel received
        against what was expected and writes the file out; false when the result is lost. */
    bool finishResult();
    /** A failed result still current (generation) becomes "offline error" and is abandoned.
        Takes the event lock; never call it with the result lock held. */
    void failResult (uint64_t generation, const juce::String& cause);
    /** The CANCEL of RECEIVING or PROCESSED: channels, writer and file go, IDLE, command 0. */
    void abandonResult();
    /** Drops the result channels (a reset), leaving file and writer. */
    void clearInChans();
    /** Drops a result kept while disconnected: channels, writer, file and overview. */
    void dropKeptResult();
    /** Result channels are there and the result file exists. */
    bool hasResult() const;
    void updateCapturedPath();
    void updateProcessedPath();

    /** Starts a worker in the one slot; a worker still held is told to stop and is joined later,
        outside every lock. */
    void startWorker (std::function<void (const std::atomic<bool>& cancel)> body);
    /** Stops and joins every worker; no lock may be held. */
    void stopWorkers();
    void reapFinishedWorkers();

    // [worker]
    void runCapture (const std::atomic<bool>& cancel, std::shared_ptr<const ChanList> chans);
    /** A take that lost samples to a full queue, or to a queue whose next chunk was not ready
        (`starved`): logged as such, CANCEL, "offline error"; nothing when the worker is being
        stopped or the take has gone already. */
    void failCapture (const std::atomic<bool>& cancel, bool starved);
    void runUpload (const std::atomic<bool>& cancel, std::shared_ptr<WaveLoader> file, std::shared_ptr<const ChanList> chans,
                    uint64_t load);
    /** Takes a checked file's channel count, rate and ready channels and raises LOAD_START, in
        one transition; false when the engine is no longer IDLE or did not start loading. */
    bool beginLoad (int channels, double rate, std::shared_ptr<ChanList> chans);
    /** Ends the upload whose stop flag is given, unless it was stopped first: LOAD_STOP once the
        whole file went out; CANCEL and "offline error" when it failed on the way. */
    void endUpload (const std::atomic<bool>& cancel, bool failed);
    /** The messages a worker sends its packets in, kept from one pass to the next so that their
        memory is reused: a block of an upload makes some thirty packets per channel. */
    struct Outgoing
    {
        std::vector<std::shared_ptr<ClientAudio::msg_base>> made; // as many as the largest batch yet
        std::vector<std::shared_ptr<ClientAudio::msg_base>> batch;
    };
    /** Sends the channel's packets in one socket write, one message each, in order. */
    void sendPackets (int channel, const CodecPackets& packets, Outgoing& outgoing);
    /** Sends what the first `count` channels' encoders still hold, logging a failed raw write;
        the end of every upload, before command 2. */
    void flushAndSend (const ChanList& list, size_t count, CodecPackets& packets, Outgoing& outgoing);

    UserSettings* userSettings;
    std::atomic<int> state { DISCONNECTED };

    mutable std::mutex senderLock;
    std::shared_ptr<Sender> sender;

    std::recursive_mutex eventLock;
    int eventDepth = 0;                                           // under eventLock
    std::atomic<std::thread::id> eventOwner {};                   // the thread inside a transition
    std::vector<std::shared_ptr<ClientAudio::msg_base>> sendNowAfter; // under eventLock

    mutable juce::CriticalSection chanLock;
    PrivateFolder folder; // under chanLock; outlives the channels
    std::shared_ptr<const ChanList> outChans;                // under chanLock
    std::atomic<const ChanList*> audioChans { nullptr };     // what capture() reads
    std::atomic<bool> captureRunning { false };              // capture() is inside audioChans
    std::atomic<bool> captureStartPending { false };         // beginCapture() made a take to start
    std::atomic<bool> uploadWaitsForReset { false };
    std::atomic<uint64_t> loadsStarted { 0 };                // LOAD_START events so far
    std::atomic<uint64_t> loadResetsDone { 0 };              // loadResetDone() calls so far
    std::atomic<bool> captureEndPending { false };           // endCapture() ended a take, not yet told
    std::atomic<bool> captureOverflowed { false };           // capture() found a queue full: the take is lost
    std::atomic<size_t> captureQueueCapacity { OfflineChanOut::queueCapacity };
    std::atomic<int> numInputChannels { 2 }, numOutputChannels { 2 };
    std::atomic<double> captureRate { 48000.0 };
    // The host's, as the Session's reset gives them; a loaded file does not change them.
    std::atomic<int> hostInputs { 2 }, hostOutputs { 2 };
    std::atomic<double> hostRate { 48000.0 };
    std::atomic<bool> loading { false }; // a loadAudio() is between its checks and its thread
    std::atomic<bool> resultKept { false }; // the connection went while PROCESSED: reset keeps the result
    std::atomic<bool> resultCarried { false }; // PROCESSED again on a new connection, from resultKept

    // The result being received; under resultLock, which receiveAudio holds per message, so that
    // nothing it uses is freed under it. Taken inside the event lock, never around it.
    mutable std::mutex resultLock;
    std::vector<std::shared_ptr<OfflineChanIn>> inChans;
    std::unique_ptr<OfflineResultWriter> writer;
    juce::File processedFile;
    bool resultOpen = false;          // audio is taken (from a processing start to its end)
    bool resultFailed = false;        // the result is lost; its cause has been logged
    juce::String resultFailure;       // why setupWavFile made no writer
    uint64_t resultGeneration = 0;    // counts the results made and abandoned
    double resultRate = 48000.0;
    uint64_t resultExpected = 0;
    std::vector<const float*> writeChannels; // scratch for one write

    mutable std::mutex workerLock;
    std::unique_ptr<Worker> worker;
    std::vector<std::unique_ptr<Worker>> retired; // told to stop, not yet joined

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Offline)
};
