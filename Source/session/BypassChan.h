#pragma once

#include "session/RingMemory.h"

#include <boost/lockfree/spsc_queue.hpp>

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
        touchRingMemory (ring);
        static const float zeros[4096] = {};
        for (int left = target; left > 0;)
            left -= (int) ring.push (zeros, (size_t) std::min (left, 4096));
    }

    int target;
    boost::lockfree::spsc_queue<float> ring;

    JUCE_DECLARE_NON_COPYABLE (BypassChan)
};
