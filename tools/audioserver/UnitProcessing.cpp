/*
 * Scales samples in place by a decibel gain, 6 dB being nearly double, and can then bend them
 * through tanh.
 */
#include "UnitProcessing.h"

#include <cmath>

namespace audioserver
{
void UnitProcessing::apply (float* samples, int count) const
{
    if (kind == Kind::none)
        return;
    const float factor = std::pow (10.0f, gainDb / 20.0f);
    for (int i = 0; i < count; ++i)
    {
        const float x = samples[i] * factor;
        samples[i] = kind == Kind::softClip ? std::tanh (x) : x;
    }
}
} // namespace audioserver
