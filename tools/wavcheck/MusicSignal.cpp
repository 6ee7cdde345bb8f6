/*
 * Builds the signal by adding notes and noise hits into one cleared stereo buffer, beat by beat,
 * and scales the finished mix at the end. The gains given to the parts therefore set only their
 * balance, not the final level. The noise generator has a fixed seed and is drawn from in a fixed
 * order, so changing that order changes the signal.
 */
#include "MusicSignal.h"

#include <cmath>
#include <random>

namespace
{
// Note 69 is 440 Hz and 12 notes make an octave, so note 57 gives 220 Hz.
float midiToHz (int note)
{
    return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);
}

/** Adds one note of a few harmonics with an exponential decay to both channels. */
void addNote (juce::AudioBuffer<float>& out, double rate, juce::int64 start, juce::int64 length, float hz, float gain,
              float pan, float decayPerSecond)
{
    // A note that would ring past the end of the buffer is cut there.
    const auto end = std::min<juce::int64> (start + length, out.getNumSamples());
    // pan runs from 0 (left only) to 1 (right only); 0.5 gives each side half the gain.
    const float left = gain * (1.0f - pan), right = gain * pan;
    for (auto i = start; i < end; ++i)
    {
        const float t = (float) ((double) (i - start) / rate);
        // Rises to 1 within 5 ms, so that a note does not start with a click.
        const float attack = std::min (1.0f, t * 200.0f);
        const float env = attack * std::exp (-decayPerSecond * t);
        const float phase = juce::MathConstants<float>::twoPi * hz * t;
        const float v = env * (std::sin (phase) + 0.5f * std::sin (2.0f * phase) + 0.25f * std::sin (3.0f * phase));
        out.addSample (0, (int) i, left * v);
        out.addSample (1, (int) i, right * v);
    }
}
} // namespace

juce::AudioBuffer<float> MusicSignal::generate (double rate, double seconds)
{
    const auto total = (int) std::llround (rate * seconds);
    juce::AudioBuffer<float> out (2, total);
    out.clear();

    const double beat = 0.25; // 240 beats per minute, in seconds
    const auto beatSamples = (juce::int64) (beat * rate);
    const int chords[4][3] = { { 60, 64, 67 }, { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 } };
    const int bass[4] = { 36, 33, 29, 31 };
    std::mt19937 noise (12345);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (juce::int64 b = 0; b * beatSamples < total; ++b)
    {
        const auto at = b * beatSamples;
        // The chord changes every 8 beats and the four repeat: beat 17 is in bar 2, beat 32 in bar
        // 0 again.
        const int bar = (int) ((b / 8) % 4);
        if (b % 8 == 0)
            for (int n = 0; n < 3; ++n)
                addNote (out, rate, at, 8 * beatSamples, midiToHz (chords[bar][n]), 0.06f, 0.3f + 0.2f * (float) n, 1.5f);
        // Odd beats play the bass an octave higher, for example note 48 after 36.
        addNote (out, rate, at, beatSamples, midiToHz (bass[bar] + (b % 2 == 0 ? 0 : 12)), 0.12f, 0.5f, 6.0f);

        // a drum hit on every beat, stronger on the first of two
        const float hit = b % 2 == 0 ? 0.2f : 0.1f;
        // 50 ms, or 2400 samples at 48000 Hz, cut short when the buffer ends sooner.
        const auto hitLength = std::min<juce::int64> ((juce::int64) (0.05 * rate), total - at);
        for (juce::int64 i = 0; i < hitLength; ++i)
        {
            const float env = hit * std::exp (-60.0f * (float) i / (float) rate);
            // Each channel draws its own noise value, so the hits differ between left and right.
            out.addSample (0, (int) (at + i), env * uniform (noise));
            out.addSample (1, (int) (at + i), env * uniform (noise));
        }
    }

    // Scaling waits until here because overlapping parts add up to a peak that is not known
    // earlier.
    const float peak = out.getMagnitude (0, total);
    if (peak > 0.0f)
        out.applyGain (0.5f / peak);
    return out;
}
