#pragma once

#include "audio/ServerToClientChan.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The channels coming back from the audio server, one per host output channel, and the
    in-band indicator records that travel in the first of them.

    Ownership: a member of the Session. `chans` is replaced by Session::reset under `lock` with the
    Session's three audio locks held; the thread "Session" reads it and appends to the channels
    under `lock`, the audio thread reads it under audioLock. */
class ServerToClient
{
public:
    ServerToClient() = default;
    ~ServerToClient()
    {
        while (! chans.empty())
            chans.pop_back();
    }

    // [Session] with `lock` held
    /** Appends a unit-indicator record to the first channel; ids outside 0 to 9999 are ignored. */
    void appendIndicator (int equipId, int index, double value);

    /** Appends a slot-indicator record to the first channel; slots outside 0 to 9 are ignored. */
    void appendSlotIndicator (int slot, float left, float right, bool leftClip, bool rightClip);

    std::vector<std::shared_ptr<ServerToClientChan>> chans;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (ServerToClient)
};
