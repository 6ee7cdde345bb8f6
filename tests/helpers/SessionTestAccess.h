#pragma once

#include "session/Ping.h"
#include "session/Session.h"

/** Reaches into a Session for tests: sets the connection state that the server's grant would
    set, and reads private state that the tests check. */
class SessionTestAccess
{
public:
    static void setConnectionState (Session& s, int state) { s.connectionState = state; }
    static void setCodecConfirmed (Session& s, bool on) { s.codecConfirmed = on; }
    static void setHostPlaying (Session& s, bool on) { s.hostPlaying = on; }
    static bool isPaused (Session& s) { return s.paused; }
    static void restartPauseDetector (Session& s) { s.restartPauseDetector(); }
    static bool isPauseDetectorRunning (Session& s) { return s.pauseDetector.isRunning(); }
    static size_t numIndicatorRecords (Session& s)
    {
        const juce::ScopedLock sl (s.audioLock);
        return s.audioIndicators.size();
    }
    static void offlineText (Session& s, const juce::String& text) { s.actionListenerCallback (text); }

    // The connection: the ping record and its reply timing, the one-way delay.
    static void setPing (Session& s, std::shared_ptr<Ping> p) { std::atomic_store (&s.ping, std::move (p)); }
    static void timePingReply (Session& s) { s.timePingReply(); }
    static void setConnDelayMs (Session& s, int ms) { s.connDelayMs = ms; }
    static void fireTimer (Session& s, int timerId) { s.timerCallback (timerId); }
};
