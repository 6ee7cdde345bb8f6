#pragma once

#include "protocol/DeadlineTimer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

class WebRequest;

/** The thread on which the Session signs in and connects to the audio server.

    request() asks for one attempt; the thread runs the attempts one after the other, never two
    at once, so only this thread ever opens the Session's connection. An attempt asked for while
    one runs is run once that one ends (several such requests make one attempt).

    The attempt registers its web request with beginWebRequest() and unregisters it with
    endWebRequest(). A request still registered when its time-out has passed is cancelled, so a
    web service that answers slowly, trickles its reply or never finishes the handshake cannot
    hold the attempt longer than that. cancel() cuts the request short too and stops the thread,
    so the owner can end it within the socket's connect time-out at the latest.

    Ownership: one per Session, made on the first attempt and ended (cancel(), then destroyed)
    by the Session's destructor before anything the attempt uses goes. */
class SignInThread : private juce::Thread
{
public:
    /** attempt runs once per attempt on this thread and is handed the thread itself. */
    explicit SignInThread (std::function<void (SignInThread&)> attempt);
    ~SignInThread() override;

    // [any]
    /** Asks for one more attempt; starts the thread when needed. */
    void request();

    /** True while an attempt runs or waits to run. */
    bool isBusy() const { return running.load() || pending.load(); }

    /** Stops the thread: no further attempt starts, a web request in progress is cancelled,
        and the call waits until the attempt in progress has returned. */
    void cancel();

    // [sign-in thread]
    /** Registers the web request in progress; it is cancelled once timeOutMs have passed, or
        at once when cancel() was called. */
    void beginWebRequest (WebRequest& stream, int timeOutMs);

    /** Unregisters the web request; nothing cancels it after this returns. True when its
        time-out cut it short. */
    bool endWebRequest();

    /** True once cancel() was called: the attempt stops at its next step. */
    bool shouldStop() const { return threadShouldExit(); }

private:
    void run() override;

    // [the request watch's thread]
    void cancelOverdueRequest();

    std::function<void (SignInThread&)> attempt;
    std::atomic<bool> pending { false };
    std::atomic<bool> running { false }; // set before a request is taken, cleared when idle

    juce::CriticalSection streamLock;
    WebRequest* webStream = nullptr;           // under streamLock
    double requestDeadlineMs = 0.0;            // under streamLock; juce::Time's hi-res counter
    bool requestTimedOut = false;              // under streamLock

    // Declared last: it ends (and its callback with it) before the members above go.
    DeadlineTimer requestWatch { "Sign-in watch", [this] { cancelOverdueRequest(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignInThread)
};
