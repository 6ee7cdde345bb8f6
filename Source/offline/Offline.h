#pragma once

#include <juce_events/juce_events.h>

#include "ClientAudioMsgs.h"
#include "offline/OfflineChanOut.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class Sender;
class UserSettings;

/** The offline engine: captures a take of the track (or loads a wave file), uploads it to the
    server losslessly, has the server process it and receives the processed result.

    This is its side towards the Session: the events that the Session raises (CONNECT,
    DISCONNECT, PLAYBACK_START, PLAYBACK_STOP), the reset with the host's channel counts and
    rate, the offline messages that arrive from the server, the offline commands it writes and
    the Sender it writes them through. It tells its listeners what happened with the action
    texts of OfflineText.

    Ownership: a member of the Session, built with the Session's user settings (not owned); it
    shares the connection's Sender with the Session. Its destructor ends and waits for its own
    threads. */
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

    explicit Offline (UserSettings* userSettings);
    ~Offline() override;

    // [any]
    /** The engine's state; read without a lock from the audio, Session, message and host threads. */
    State getState() const noexcept { return (State) state.load(); }

    static const char* getEventName (Event event) noexcept;
    static const char* getStateName (int state) noexcept;

    /** Applies one event to the state machine; pairs of event and state that it does not list
        are ignored. Never throws. ARM makes the capture channels (one per host input) and
        DISARM drops them, so that a capture never allocates on the audio thread. [any but
        audio; the audio thread uses beginCapture()] */
    void processEvent (Event event);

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
        has a capture channel to it, and adds their count to its `pushed`; samples that find the
        queue full are dropped. Never waits and never allocates. */
    void capture (const float* const* channels, int numChannels, int from, int numSamples) noexcept;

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

    /** Takes the host's channel counts and rate. Acts only while DISCONNECTED, IDLE or ARMED;
        makes the capture channels anew for the new input count while ARMED, else drops them.
        [whichever thread resets the Session, with the Session's audio locks held] */
    void reset (int numInputChannels, int numOutputChannels, double sampleRate);

    /** Handles an OFFLINE or OFFLINE_AUDIO message from the server; other types are ignored.
        [Session] */
    void receiveMsg (std::shared_ptr<ClientAudio::msg_base> message);

    /** Builds an OFFLINE message with the command; writes it at once when sendNow is true,
        else queues it. Nothing is sent while the engine has no Sender. [any] */
    void sendOfflineCmd (ClientAudio::msg_offline_offline_cmd_e cmd, bool sendNow);

    /** The connection's Sender, or none once the connection is lost. [Session] */
    void setSender (std::shared_ptr<Sender> newSender);
    std::shared_ptr<Sender> getSender() const;

    int getNumInputChannels() const noexcept { return numInputChannels.load(); }
    int getNumOutputChannels() const noexcept { return numOutputChannels.load(); }
    double getCaptureRate() const noexcept { return captureRate.load(); }

private:
    void setState (State newState) noexcept { state = (int) newState; }
    bool changeState (State from, State to) noexcept;

    /** Makes one capture channel per host input channel (under channelLock). */
    void setupOutChans();
    /** Drops the capture channels (under channelLock), once the audio thread is out of them. */
    void clearOutChans();
    /** Waits until no capture() is running; the state must already be one that capture() skips. */
    void waitForCaptureToLeave() const noexcept;
    /** What follows ARMED becoming CAPTURING: command 1 queued, the capture thread, "capture start". */
    void startCaptureWork();

    /** Starts the thread that drains the capture queues and uploads them. The upload belongs to
        the engine's own work and is not built yet: the queues fill and are dropped with the
        channels. */
    void startCaptureThread() {}

    UserSettings* userSettings;
    std::atomic<int> state { DISCONNECTED };

    mutable std::mutex senderLock;
    std::shared_ptr<Sender> sender;

    mutable juce::CriticalSection channelLock;
    // Written under channelLock while the state is not CAPTURING; read by capture() without it.
    std::vector<std::shared_ptr<OfflineChanOut>> outChans;
    std::atomic<bool> captureRunning { false }; // capture() is reading outChans
    std::atomic<size_t> captureQueueCapacity { OfflineChanOut::queueCapacity };
    std::atomic<int> numInputChannels { 2 }, numOutputChannels { 2 };
    std::atomic<double> captureRate { 48000.0 };
    std::atomic<double> outputRate { 48000.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Offline)
};
