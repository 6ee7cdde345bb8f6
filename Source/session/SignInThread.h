#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** The thread on which the Session signs in and connects to the audio server.

    request() asks for one attempt; the thread runs the attempts one after the other, never two
    at once, so only this thread ever opens the Session's connection. An attempt asked for while
    one runs is run once that one ends (several such requests make one attempt).

    The attempt registers its web request with setWebStream(); cancel() cuts it short and stops
    the thread, so the owner can end it within the socket's connect time-out at the latest.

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

    /** Stops the thread: no further attempt starts, a web request in progress is cancelled,
        and the call waits until the attempt in progress has returned. */
    void cancel();

    // [sign-in thread]
    /** The web request in progress (nullptr when it is done); cancel() cancels it. */
    void setWebStream (juce::WebInputStream* stream);

    /** True once cancel() was called: the attempt stops at its next step. */
    bool shouldStop() const { return threadShouldExit(); }

private:
    void run() override;

    std::function<void (SignInThread&)> attempt;
    std::atomic<bool> pending { false };
    juce::CriticalSection streamLock;
    juce::WebInputStream* webStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignInThread)
};
