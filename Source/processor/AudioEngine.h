#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What the processor hands its audio to: the block-by-block work behind the plug-in and the
    latency that work adds. The processor owns exactly one engine for its whole lifetime and calls
    nothing else for audio.

    reset() may run on the host's threads while the audio thread is inside processBlock(); an
    engine guards its own state against that and never makes the audio thread wait for a reset. */
class AudioEngine
{
public:
    virtual ~AudioEngine() = default;

    //==============================================================================
    // [message] or the host's setup thread
    /** Rebuilds the audio path for a sample rate, the largest block size and channel counts.
        Afterwards getLatencySamples() gives the latency for these settings. */
    virtual void reset (double sampleRate, int blockSize, int numInputChannels, int numOutputChannels) = 0;

    //==============================================================================
    // [any]
    /** The delay in samples between a block's input and the output that it produces. */
    virtual int getLatencySamples() const noexcept = 0;

    //==============================================================================
    // [audio]
    /** Turns the input held in the buffer into the output, in place. The buffer has as many
        channels as the larger of the input and output counts; channel i is input i on entry and
        output i on return. With bypassed true the output is the input delayed by the latency. */
    virtual void processBlock (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept = 0;
};
