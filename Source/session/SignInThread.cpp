#include "SignInThread.h"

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
}

void SignInThread::setWebStream (juce::WebInputStream* stream)
{
    const juce::ScopedLock sl (streamLock);
    webStream = stream;
    if (webStream != nullptr && threadShouldExit())
        webStream->cancel();
}

void SignInThread::run()
{
    while (! threadShouldExit())
    {
        if (! pending.exchange (false))
        {
            wait (-1);
            continue;
        }
        attempt (*this);
    }
}
