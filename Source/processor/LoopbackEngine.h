#pragma once

#include "processor/AudioEngine.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** The audio path while the plug-in is not connected: every input channel comes back delayed by
    a fixed buffering delay (150 ms at the host's rate); the first delay's worth of output is
    silence. A mono input feeds every output channel. Bypassed or not, the output is the same.

    Owned by the processor. reset() builds new delay lines outside the lock and swaps them in; the
    audio thread only try-locks and outputs silence for a block that meets a reset in progress. */
class LoopbackEngine final : public AudioEngine
{
public:
    static constexpr double delaySeconds = 0.150;

    LoopbackEngine() = default;

    // [message]
    void reset (double sampleRate, int blockSize, int numInputChannels, int numOutputChannels) override;

    // [any]
    int getLatencySamples() const noexcept override { return latencySamples.load(); }

    // [audio]
    void processBlock (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept override;

private:
    /** Everything the audio thread uses, rebuilt as one piece by every reset. */
    struct DelayLines
    {
        std::vector<std::vector<float>> lines;  // one per input channel, each `length` samples
        int length = 0;
        int writePos = 0;
        int numOutputs = 0;
    };

    juce::CriticalSection lock;  // guards `delay` between reset() and processBlock()
    DelayLines delay;
    std::atomic<int> latencySamples { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopbackEngine)
};
