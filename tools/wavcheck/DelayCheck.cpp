/*
 * Both functions pair input sample i with output sample i plus a delay. The search scores each
 * candidate delay on channel 0 by normalised correlation and keeps the best, then a second pass at
 * that delay measures what remains once the scaled input is subtracted. The silence scan takes a
 * delay from its caller and walks the pair once, opening a run at the first silent output sample
 * and judging it when the run ends.
 */
#include "DelayCheck.h"

#include <algorithm>
#include <cmath>

DelayCheck::Result DelayCheck::run (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                    juce::int64 expected, juce::int64 range, juce::int64 skip)
{
    Result best;
    const auto* x = input.getReadPointer (0);
    const auto* y = output.getReadPointer (0);
    const auto nx = (juce::int64) input.getNumSamples();
    const auto ny = (juce::int64) output.getNumSamples();

    // A negative delay would read before the start of the output.
    const auto lo = std::max<juce::int64> (0, expected - range);
    const auto hi = expected + range;
    // The same input stretch for every delay, so that the scores compare.
    const auto first = std::max<juce::int64> (0, skip);
    // Leaves room for the largest delay, so y[i + d] stays inside the output. With 480000 samples
    // in both, expected 1000 and range 2048, hi is 3048 and last is 476952.
    const auto last = std::min (nx, ny - hi); // exclusive
    if (last - first < 4800)
        return best;

    double energyX = 0.0;
    for (auto i = first; i < last; ++i)
        energyX += (double) x[i] * x[i];

    for (auto d = lo; d <= hi; ++d)
    {
        double dot = 0.0, energyY = 0.0;
        for (auto i = first; i < last; ++i)
        {
            const double v = y[i + d];
            dot += (double) x[i] * v;
            energyY += v * v;
        }
        // Silence on either side has no correlation and would divide by zero; if this holds for
        // each delay, found stays false.
        if (energyX <= 0.0 || energyY <= 0.0)
            continue;
        const double c = dot / std::sqrt (energyX * energyY);
        // The strict comparison keeps the smallest delay when scores tie.
        if (! best.found || c > best.correlation)
        {
            best.found = true;
            best.delay = d;
            best.correlation = c;
            // The least-squares scale: the factor on x that leaves the smallest residual at this
            // delay.
            best.gain = dot / energyX;
        }
    }
    if (! best.found)
        return best;

    double residual = 0.0;
    for (auto i = first; i < last; ++i)
    {
        const double e = (double) y[i + best.delay] - best.gain * x[i];
        residual += e * e;
    }
    // Measured against the scaled input, so a plain change of level does not count as a
    // difference. A residual with a hundredth of that energy gives -20 dB.
    best.differenceDb = residual > 0.0 ? 10.0 * std::log10 (residual / (best.gain * best.gain * energyX)) : -INFINITY;
    best.comparedSamples = last - first;
    return best;
}

DelayCheck::Silence DelayCheck::findSilence (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                             juce::int64 delay, juce::int64 skip, double rate, double minMs)
{
    constexpr float silentBelow = 1.0e-6f, heardAbove = 1.0e-3f;
    Silence found;
    // 5 ms at 48000 Hz is 240 samples; the floor of 1 keeps an empty run from counting.
    const auto minRun = std::max<juce::int64> (1, (juce::int64) (rate * minMs / 1000.0));
    const auto first = std::max<juce::int64> (0, skip);
    const auto last = std::min ((juce::int64) input.getNumSamples(), (juce::int64) output.getNumSamples() - delay);
    const int outChannels = output.getNumChannels();
    const int inChannels = input.getNumChannels();

    juce::int64 runStart = -1;
    float runInputPeak = 0.0f;
    const auto endRun = [&] (juce::int64 end) {
        const auto length = end - runStart;
        // With no run open, runStart is -1 and the call only resets the state, so it may follow
        // any heard sample.
        if (runStart >= 0 && length >= minRun && runInputPeak > heardAbove)
        {
            const double ms = 1000.0 * (double) length / rate;
            ++found.stretches;
            found.totalMs += ms;
            found.longestMs = std::max (found.longestMs, ms);
            if (found.firstAtSeconds < 0.0)
                found.firstAtSeconds = (double) runStart / rate;
        }
        runStart = -1;
        runInputPeak = 0.0f;
    };

    for (auto i = first; i < last; ++i)
    {
        bool silent = true;
        for (int c = 0; c < outChannels && silent; ++c)
            silent = std::abs (output.getSample (c, (int) (i + delay))) <= silentBelow;
        if (! silent)
        {
            endRun (i);
            continue;
        }
        if (runStart < 0)
            runStart = i;
        // The peak covers the whole run and all input channels, so one loud input sample is enough
        // to make the gap count.
        for (int c = 0; c < inChannels; ++c)
            runInputPeak = std::max (runInputPeak, std::abs (input.getSample (c, (int) i)));
    }
    // A run that lasts to the end of the compared stretch has no heard sample to close it.
    endRun (last);
    return found;
}
