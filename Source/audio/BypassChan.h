#pragma once

#include "audio/GrowingRing.h"

#include <juce_core/juce_core.h>

#include <algorithm>

/** One host input channel's delay line of the buffering delay: every block's input goes in, and
    the host's bypass plays what comes out, so that a bypassed track keeps the latency that the
    host was told.

    Ownership: made by Session::reset and held by Bypass; used by the audio thread only. */
class BypassChan
{
public:
    static constexpr int defaultCapacity = 500000;

    /** A line that holds `delay` zero samples. The ring is made large enough for the delay and
        for a generous block on top of it, so that the line never has to wait for room. */
    BypassChan (int delay, int blockSize)
        : target (std::max (0, delay)),
          ring ((size_t) std::max (defaultCapacity, target + 4 * std::max (blockSize, 8192)))
    {
        ring.pushFill (0.0f, (size_t) target);
    }

    int target;
    GrowingRing<float> ring;

    JUCE_DECLARE_NON_COPYABLE (BypassChan)
};
