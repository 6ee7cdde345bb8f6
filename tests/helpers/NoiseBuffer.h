#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace tessivar::test
{
/** A buffer of uniform white noise in [-1, 1), the same for the same seed. */
inline juce::AudioBuffer<float> makeNoise (int channels, int samples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, dist (rng));
    return buffer;
}
} // namespace tessivar::test
