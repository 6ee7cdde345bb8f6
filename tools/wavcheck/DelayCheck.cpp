#include "DelayCheck.h"

#include <cmath>

DelayCheck::Result DelayCheck::run (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                    juce::int64 expected, juce::int64 range, juce::int64 skip)
{
    Result best;
    const auto* x = input.getReadPointer (0);
    const auto* y = output.getReadPointer (0);
    const auto nx = (juce::int64) input.getNumSamples();
    const auto ny = (juce::int64) output.getNumSamples();

    const auto lo = std::max<juce::int64> (0, expected - range);
    const auto hi = expected + range;
    // The same input stretch for every delay, so that the scores compare.
    const auto first = std::max<juce::int64> (0, skip);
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
        if (energyX <= 0.0 || energyY <= 0.0)
            continue;
        const double c = dot / std::sqrt (energyX * energyY);
        if (! best.found || c > best.correlation)
        {
            best.found = true;
            best.delay = d;
            best.correlation = c;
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
    best.differenceDb = residual > 0.0 ? 10.0 * std::log10 (residual / (best.gain * best.gain * energyX)) : -INFINITY;
    best.comparedSamples = last - first;
    return best;
}
