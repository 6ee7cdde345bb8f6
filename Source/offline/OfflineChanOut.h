#pragma once

#include "audio/SpscRing.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** One captured host input channel on its way to the server: the count of samples the audio
    thread offered it, and the queue that the audio thread fills and the engine's capture thread
    drains.

    Ownership: made by the offline engine when it is armed (or reset while armed), never on the
    audio thread, and held through std::shared_ptr in its list of capture channels; the list
    changes only while the engine is not capturing. */
class OfflineChanOut
{
public:
    static constexpr size_t queueCapacity = 23040000; // eight minutes at 48 kHz

    explicit OfflineChanOut (size_t capacity = queueCapacity) : queue (capacity) {}

    // [audio] adds each block's count, also what found the queue full; [any] reads it
    std::atomic<uint64_t> pushed { 0 };

    // [audio] the only producer; [worker] the capture thread, the only consumer
    SpscRing<float> queue; // zeroed when made, so its pages are mapped before the audio thread writes

    JUCE_DECLARE_NON_COPYABLE (OfflineChanOut)
};
