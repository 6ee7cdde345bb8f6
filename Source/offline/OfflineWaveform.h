#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The waveform overview's geometry: one band per drawn channel, each stroked from every point's
    largest to its smallest value at x = the point's index, y = centre - value x scale (positive
    values above the centre line).

        const auto bands = OfflineWaveform::Bands::forChannels (2, 60); // band 30, half 15
        OfflineWaveform::addChannel (path, points, 517, bands.centreOf (0), bands.scale);

    Free functions on the caller's path; no state. [any] */
namespace OfflineWaveform
{
using Points = std::vector<std::pair<float, float>>; // (smallest, largest) per point

struct Bands
{
    int band = 0;
    int half = 0;
    float scale = 0.0f;

    /** The bands for `channels` drawn channels in an overview `height` pixels high: one band of
        the whole height for one channel, else half the height each. */
    static Bands forChannels (int channels, int height) noexcept;

    /** The centre line of the `drawn`-th channel drawn (from 0): half, then band + half - 2. */
    float centreOf (int drawn) const noexcept { return (float) (drawn == 0 ? half : band + half - 2); }
};

/** Adds one sub-path for the channel's points (at most `width` of them); nothing for none. */
void addChannel (juce::Path& path, const Points& points, int width, float centre, float scale);
} // namespace OfflineWaveform
