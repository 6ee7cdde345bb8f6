#pragma once

#include "audio/BypassChan.h"

#include <memory>
#include <vector>

/** The per-input delay lines that feed the output while the host bypasses the plug-in.

    Ownership: held by the Session through std::unique_ptr; every reset puts a new one in place
    with the Session's audio locks held. Used by the audio thread only. */
class Bypass
{
public:
    Bypass (int numInputs, int delay, int blockSize)
    {
        for (int i = 0; i < numInputs; ++i)
            chans.push_back (std::make_unique<BypassChan> (delay, blockSize));
    }

    std::vector<std::unique_ptr<BypassChan>> chans;

    JUCE_DECLARE_NON_COPYABLE (Bypass)
};
