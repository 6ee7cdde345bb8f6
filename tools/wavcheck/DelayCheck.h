#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Compares a processed signal with the signal that went in: finds the delay of the output by
    cross-correlation in a window around the expected one, and measures how far the aligned
    output differs from the input. Used on one thread by its caller. */
struct DelayCheck
{
    struct Result
    {
        bool found = false;
        juce::int64 delay = 0;       // samples
        double correlation = 0.0;    // normalised, at that delay
        double differenceDb = 0.0;   // level of (output - input) against the input's, aligned and
                                     // scaled to the best gain; -inf for a plain copy
        double gain = 0.0;           // best scale of the input onto the output
        juce::int64 comparedSamples = 0;
    };

    struct Silence
    {
        int stretches = 0; // silent runs of the output while the input was heard
        double totalMs = 0.0;
        double longestMs = 0.0;
        double firstAtSeconds = -1.0; // in the input's time
    };

    /** Finds the stretches, at least `minMs` long, where every channel of the output is silent
        (no sample above -120 dBFS) while the input `delay` samples earlier was heard (a peak above
        -60 dBFS), comparing the input from `skip` samples on: the gaps a pause or an underflow
        leaves in a stream that should follow its input. */
    static Silence findSilence (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                juce::int64 delay, juce::int64 skip, double rate, double minMs);

    /** Searches delays expected - range ... expected + range over channel 0, comparing the input
        from `skip` samples on. */
    static Result run (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                       juce::int64 expected, juce::int64 range, juce::int64 skip);
};
