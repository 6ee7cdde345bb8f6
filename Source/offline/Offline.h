#pragma once

#include <juce_events/juce_events.h>

#include "ClientAudioMsgs.h"

#include <atomic>
#include <memory>
#include <mutex>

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
        are ignored. Never throws. [any, the audio thread for PLAYBACK_START] */
    void processEvent (Event event);

    /** Takes the host's channel counts and rate. Acts only while DISCONNECTED, IDLE or ARMED.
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

    UserSettings* userSettings;
    std::atomic<int> state { DISCONNECTED };

    mutable std::mutex senderLock;
    std::shared_ptr<Sender> sender;

    juce::CriticalSection channelLock;
    std::atomic<int> numInputChannels { 2 }, numOutputChannels { 2 };
    std::atomic<double> captureRate { 48000.0 };
    std::atomic<double> outputRate { 48000.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Offline)
};
