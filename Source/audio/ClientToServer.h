#pragma once

#include "audio/ClientToServerChan.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

/** The channels towards the audio server, one per host input channel, and the queue size that
    the server last reported for channel 0.

    Ownership: a member of the Session. `chans` is replaced by Session::reset under `lock` with the
    Session's three audio locks held; the streaming timer reads it under encodeLock and `lock`,
    the audio thread under audioLock. */
class ClientToServer
{
public:
    ClientToServer() = default;
    ~ClientToServer()
    {
        // The channels go last first.
        while (! chans.empty())
            chans.pop_back();
    }

    std::atomic<double> serverQueueMs { 0.0 };
    std::vector<std::shared_ptr<ClientToServerChan>> chans;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (ClientToServer)
};
