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

    /** Searches delays expected - range ... expected + range over channel 0, comparing the input
        from `skip` samples on. */
    static Result run (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                       juce::int64 expected, juce::int64 range, juce::int64 skip);
};
