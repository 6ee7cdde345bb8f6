#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tessivar::test
{
/** A few seconds' worth of music-like test signal: three harmonic voices with a slow tremolo and
    a little seeded noise, peaking below 0.8. */
inline std::vector<float> makeMusicLikeSignal (int count, double sampleRate, unsigned seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
    const double voices[] = { 220.0, 277.18, 329.63 };
    std::vector<float> out (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        const double t = i / sampleRate;
        double v = 0.0;
        for (const double f : voices)
            for (int h = 1; h <= 4; ++h)
                v += std::sin (2.0 * M_PI * f * h * t) / (h * 6.0);
        v *= 0.8 + 0.2 * std::sin (2.0 * M_PI * 3.0 * t);
        out[static_cast<size_t> (i)] = static_cast<float> (v * 0.5) + noise (rng);
    }
    return out;
}

/** Samples that sit exactly on the grid of the given bit depth, so a lossless round trip must give
    them back bit for bit. */
inline std::vector<float> quantiseToDepth (const std::vector<float>& in, int depth)
{
    const double scale = std::ldexp (1.0, depth - 1);
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<float> (std::round (in[i] * scale) / scale);
    return out;
}
} // namespace tessivar::test
