#pragma once

#include "session/Ping.h"
#include "session/Session.h"
#include "session/SignInThread.h"

#include <sys/socket.h>

/** Reaches into a Session for tests: sets the connection state that the server's grant would
    set, and reads private state that the tests check. */
class SessionTestAccess
{
public:
    static void setConnectionState (Session& s, int state) { s.connectionState = state; }
    static void setCodecConfirmed (Session& s, bool on) { s.codecConfirmed = on; }
    static void setHostPlaying (Session& s, bool on) { s.hostPlaying = on; }
    static void setHostWasPlaying (Session& s, bool on) { s.hostWasPlaying = on; }
    static bool isHostPlaying (Session& s) { return s.hostPlaying; }
    static bool isPaused (Session& s) { return s.paused; }
    static void restartPauseDetector (Session& s) { s.restartPauseDetector(); }
    static bool isPauseDetectorRunning (Session& s) { return s.pauseDetector.isRunning(); }
    static size_t numIndicatorRecords (Session& s)
    {
        const AudioPathLock::RebuildScope sl (s.audioLock);
        return s.audioIndicators.size();
    }
    static void offlineText (Session& s, const juce::String& text) { s.actionListenerCallback (text); }

    // The audio road
    static int playoutCount (Session& s)
    {
        const AudioPathLock::RebuildScope sl (s.audioLock);
        return s.playoutCount;
    }
    static int playoutState (Session& s) { return s.playoutState; }
    /** Channels towards the server and back, as the last reset built them. */
    static std::pair<int, int> numChannels (Session& s)
    {
        const AudioPathLock::RebuildScope sl (s.audioLock);
        return { (int) s.clientToServer.chans.size(), (int) s.serverToClient.chans.size() };
    }
    static ClientToServer& clientToServer (Session& s) { return s.clientToServer; }
    static ServerToClient& serverToClient (Session& s) { return s.serverToClient; }
    static Bypass* bypass (Session& s) { return s.bypass.get(); }
    static void setConnDelayMs (Session& s, int ms) { s.connDelayMs = ms; }
    static void setDelayMs (Session& s, double ms) { s.delayMs = ms; }
    static void setCodecType (Session& s, CodecType type) { s.codecType = type; }
    static void setPaused (Session& s, bool on) { s.paused = on; }
    static int64_t captureBackoff (Session& s) { return s.captureBackoff; }
    static int blocksSkipped (Session& s) { return s.blocksSkipped.load(); }
    /** The lock a reset holds while it rebuilds the audio path. */
    static AudioPathLock& audioLock (Session& s) { return s.audioLock; }
    static void setOfflineState (Session& s, Offline::State state) { s.offline.processEvent (state == Offline::IDLE ? Offline::CONNECT : Offline::DISCONNECT); }
    static void setQueueStatistics (Session& s, int ticks, float serverMs, float returnMs)
    {
        s.queueTickCount = ticks;
        s.lastServerMs = serverMs;
        s.lastReturnMs = returnMs;
    }
    static void setSender (Session& s, std::shared_ptr<Sender> sender) { s.setSender (std::move (sender)); }
    static void addUnit (Session& s, int id, std::shared_ptr<Equip> unit)
    {
        const juce::ScopedLock sl (s.mapsLock);
        s.equipMap[id] = std::move (unit);
    }
    /** What the dispatcher does with a returned AUDIO message. */
    static void returnAudio (Session& s, int channel, const std::string& packet)
    {
        const juce::ScopedLock sl (s.decodeLock);
        s.appendReturnAudio (channel, packet);
    }

    /** The message handler's work for a returned AUDIO message, with its gates (playout state,
        connection, codec confirmation), run on the caller's thread. */
    static void dispatchAudio (Session& s, int channel, const std::string& packet)
    {
        ClientAudio::msg_audio audio;
        audio.set_channel (channel);
        audio.set_data (packet);
        s.handleAudio (audio);
    }

    /** The posted work of a timer, run on the caller's thread. */
    static void timerWork (Session& s, int timerId) { s.handleTimer (timerId); }
    static AudioInd meter (Session& s, int slot)
    {
        const juce::SpinLock::ScopedLockType sl (s.indicatorLock);
        return s.audioIndicators[slot];
    }
    /** Stores a slot's meter values as the audio thread does when their audio plays. */
    static void setMeter (Session& s, int slot, AudioInd values)
    {
        const juce::SpinLock::ScopedLockType sl (s.indicatorLock);
        s.audioIndicators[slot] = values;
    }
    // The connection: the ping record and its reply timing, the one-way delay.
    static void setPing (Session& s, std::shared_ptr<Ping> p) { std::atomic_store (&s.ping, std::move (p)); }
    static void timePingReply (Session& s) { s.timePingReply(); }
    static void fireTimer (Session& s, int timerId) { s.timerCallback (timerId); }
    /** Shortens the sign-in request's time-out, so that tests of a silent web service end soon. */
    static void setSignInTimeoutMs (Session& s, int ms) { s.signInTimeoutMs = ms; }
    /** True while a sign-in attempt runs or waits to run. */
    static bool signInBusy (Session& s)
    {
        const std::lock_guard<std::mutex> l (s.signInLock);
        return s.signInThread != nullptr && s.signInThread->isBusy();
    }
    /** The watchdog period of the Sender that the next connection makes. */
    static void setSenderWatchdogMs (Session& s, int ms) { s.senderWatchdogMs = ms; }
    /** What the connection's reader does with a read of one frame, on the caller's thread. */
    static void receive (Session& s, const juce::MemoryBlock& payload)
    {
        s.messageReceived (payload);
        s.framesDelivered();
    }
    /** What the reader does with one frame of a read that goes on (nothing handed on yet). */
    static void receiveFrame (Session& s, const juce::MemoryBlock& payload) { s.messageReceived (payload); }
    /** Reports the connection lost, as the reader does when the stream ends. */
    static void reportLoss (Session& s) { s.connectionLost(); }
    /** Posts the connection-lost handler, as a reported loss does. */
    static void postConnectionLost (Session& s) { s.post ([&s] { s.handleConnectionLost(); }); }
    /** Shrinks the send buffer of the open connection's socket. */
    static void setSendBufferSize (Session& s, int bytes)
    {
        const int handle = s.getRawSocketHandle();
        if (handle >= 0)
            ::setsockopt (handle, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    }
};
