#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A music-like stereo test signal: a bass line and chords of harmonic tones with their own
    attack and decay, and short noise hits as a drum track, panned apart, peaking near -6 dBFS.
    Deterministic. Owned by its caller. */
class MusicSignal
{
public:
    static juce::AudioBuffer<float> generate (double sampleRate, double seconds);
};
