/*
 * Delays each input channel through its own ring of samples, with one write position shared by all
 * rings. reset() sizes silent rings from the sample rate and swaps them in with the matching
 * latency. processBlock() exchanges each incoming sample for the oldest in its ring, then fills
 * the channels that have no input.
 */
#include "processor/LoopbackEngine.h"

#include <algorithm>

void LoopbackEngine::reset (double sampleRate, int /*blockSize*/, int numInputChannels, int numOutputChannels)
{
    // 48000 Hz gives 7200 samples; a rate of 0 gives 0, and inputs then pass undelayed.
    const int length = sampleRate > 0.0 ? juce::roundToInt (sampleRate * delaySeconds) : 0;

    DelayLines fresh;
    fresh.length = std::max (0, length);
    fresh.numOutputs = std::max (0, numOutputChannels);
    fresh.lines.assign ((size_t) std::max (0, numInputChannels), std::vector<float> ((size_t) fresh.length, 0.0f));

    {
        const juce::ScopedLock sl (lock);
        std::swap (delay, fresh);
        latencySamples = delay.length;
    }
    // the old lines are freed here, outside the lock
}

void LoopbackEngine::processBlock (juce::AudioBuffer<float>& buffer, bool /*bypassed*/) noexcept
{
    const juce::ScopedTryLock sl (lock);
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (! sl.isLocked())
    {
        buffer.clear();
        return;
    }

    const int numInputs = std::min ((int) delay.lines.size(), numChannels);
    const int length = delay.length;

    if (length > 0)
    {
        int pos = delay.writePos;

        for (int ch = 0; ch < numInputs; ++ch)
        {
            float* line = delay.lines[(size_t) ch].data();
            float* data = buffer.getWritePointer (ch);
            // Each channel restarts from the stored position, which moves on only after the last
            // one, so the channels stay aligned.
            pos = delay.writePos;

            for (int i = 0; i < numSamples; ++i)
            {
                const float in = data[i];
                // The slot holds the sample from `length` steps ago, so it is read before being
                // overwritten.
                data[i] = line[pos];
                line[pos] = in;

                if (++pos == length)
                    pos = 0;
            }
        }

        delay.writePos = numInputs > 0 ? pos : delay.writePos;
    }

    // outputs beyond the inputs repeat the last input (mono in, stereo out); others are silent
    for (int ch = numInputs; ch < numChannels; ++ch)
    {
        // With one input and two outputs, channel 1 copies channel 0, which is already delayed
        // here.
        if (numInputs > 0 && ch < delay.numOutputs)
            buffer.copyFrom (ch, 0, buffer, numInputs - 1, 0, numSamples);
        else
            buffer.clear (ch, 0, numSamples);
    }
}
