#pragma once

#include "session/Session.h"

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
        const juce::ScopedLock sl (s.audioLock);
        return s.audioIndicators.size();
    }
    static void offlineText (Session& s, const juce::String& text) { s.actionListenerCallback (text); }
};
