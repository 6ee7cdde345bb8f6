/*
 * Runs attempts one after another on a worker thread and cuts short a web request that outlives
 * its deadline. A caller's request sets a flag and wakes the loop, which clears the flag and calls
 * the attempt. The registered stream, its deadline and the time-out result are shared between
 * threads under one lock.
 */
#include "session/SignInThread.h"

#include "settings/WebRequest.h"

#include <cmath>

SignInThread::SignInThread (std::function<void (SignInThread&)> f) : juce::Thread ("Sign-in"), attempt (std::move (f))
{
}

SignInThread::~SignInThread()
{
    cancel();
}

void SignInThread::request()
{
    pending = true;
    if (threadShouldExit())
        return;
    if (! isThreadRunning())
        startThread();
    notify();
}

void SignInThread::cancel()
{
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl (streamLock);
        if (webStream != nullptr)
            webStream->cancel();
    }
    notify();
    stopThread (-1);
    requestWatch.shutdown();
}

void SignInThread::beginWebRequest (WebRequest& stream, int timeOutMs)
{
    {
        const juce::ScopedLock sl (streamLock);
        webStream = &stream;
        requestTimedOut = false;
        requestDeadlineMs = juce::Time::getMillisecondCounterHiRes() + timeOutMs;
        // A cancel() that came before the registration found no stream; it raises the exit flag
        // before taking the lock, so this check catches that case.
        if (threadShouldExit())
            webStream->cancel();
    }
    requestWatch.start (timeOutMs);
}

bool SignInThread::endWebRequest()
{
    requestWatch.stop();
    const juce::ScopedLock sl (streamLock);
    webStream = nullptr;
    return requestTimedOut;
}

void SignInThread::cancelOverdueRequest()
{
    requestWatch.stop();
    const juce::ScopedLock sl (streamLock);
    // A late tick left over from an earlier request finds none, or one whose time has not come.
    if (webStream == nullptr)
        return;
    const double remainingMs = requestDeadlineMs - juce::Time::getMillisecondCounterHiRes();
    if (remainingMs > 0.0)
    {
        // Rounded up, so that 0.4 ms left waits 1 ms and not 0.
        requestWatch.start ((int) std::ceil (remainingMs));
        return;
    }
    requestTimedOut = true;
    webStream->cancel();
}

void SignInThread::run()
{
    while (! threadShouldExit())
    {
        running = true;
        if (! pending.exchange (false))
        {
            running = false;
            // A notify() sent before this wait is remembered, so the wait returns at once and the
            // loop looks at pending again.
            wait (-1);
            continue;
        }
        attempt (*this);
    }
    running = false;
}
