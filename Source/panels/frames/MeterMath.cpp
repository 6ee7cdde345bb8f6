/*
 * Maps raw values to frames, rows, opacities and bit masks, keeping no state. Values are limited
 * before they are cast to an integer, because casting not-a-number or an out-of-range value is
 * undefined in C++. bitmask, ladderFrame and highestBitFrame share toBits for that step.
 */
#include "panels/frames/MeterMath.h"

#include <algorithm>
#include <cmath>

namespace MeterMath
{
int frameForProportion (double proportion, int numFrames) noexcept
{
    if (numFrames <= 1 || ! (proportion > 0.0)) // not-a-number fails the comparison
        return 0;
    if (proportion >= 1.0)
        return numFrames - 1;
    // With 5 frames, 0.6 gives 2.4 and frame 2, while 0.625 gives 2.5 and frame 3.
    const auto frame = std::round ((numFrames - 1) * proportion); // halves away from zero
    return std::clamp ((int) frame, 0, numFrames - 1);
}

int frameForRange (double value, double minimum, double maximum, int numFrames) noexcept
{
    const auto span = maximum - minimum;
    // Two finite ends can lie so far apart that span overflows to infinity, hence the second test.
    if (! (span > 0.0) || ! std::isfinite (span))
        return 0;
    return frameForProportion ((value - minimum) / span, numFrames);
}

int frameForIndex (double value, int numFrames) noexcept
{
    if (numFrames <= 1 || ! (value > 0.0))
        return 0;
    if (value >= (double) (numFrames - 1))
        return numFrames - 1;
    return (int) value; // truncation; 0 <= value < N - 1 here
}

int frameForNormalised (float normalised, int numFrames) noexcept
{
    if (numFrames <= 1 || ! (normalised > 0.0f))
        return 0;
    const auto v = std::min (normalised, 1.0f);
    // Scales by N, not N - 1, so it can differ from frameForProportion: with 4 frames, 0.4 gives
    // floor (2.1) = 2 here but round (1.2) = 1 there.
    const auto x = std::floor ((float) numFrames * v + 0.5f);
    return std::clamp ((int) x, 0, numFrames - 1);
}

std::uint8_t brightness (float value) noexcept
{
    if (! (value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return (std::uint8_t) std::min (255.0f, value * 255.0f);
}

std::uint32_t magnitudeBits (int value) noexcept
{
    const auto bits = (std::uint32_t) value; // two's complement, defined for every int
    // Unsigned subtraction wraps, which avoids the overflow of negating the most negative int.
    return value < 0 ? 0u - bits : bits;
}

bool isBitSet (std::uint32_t bits, int bit) noexcept
{
    // The range is tested first because shifting by a negative count or by 32 or more is
    // undefined.
    return bit >= 0 && bit < 32 && ((bits >> bit) & 1u) != 0;
}

int meterTopRow (float level, int barHeight) noexcept
{
    if (barHeight <= 0)
        return 0;
    auto dB = level > 0.0f ? 20.0f * std::log10 (level) + 3.0103f : -40.0f;
    if (! (dB > -40.0f)) // not-a-number lights nothing
        dB = -40.0f;
    dB = std::min (dB, 0.0f);
    const auto proportion = (dB + 40.0f) / 40.0f;
    // A level of 0.1 is about -17 dB, a proportion of 0.575, so a bar of 100 rows is lit from row
    // 42.
    const auto top = (int) ((1.0f - proportion) * (float) barHeight);
    return std::clamp (top, 0, barHeight);
}
std::uint64_t toBits (double value) noexcept
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    // -2^63 fits a 64-bit integer but 2^63 does not, so only the lower end is included.
    if (! (value >= -limit && value < limit)) // not-a-number fails the comparison
        return 0;
    return (std::uint64_t) (std::int64_t) value; // truncation toward zero, then two's complement
}

int levelFrame (double value, int numFrames) noexcept
{
    if (numFrames <= 1 || ! (value > 0.0))
        return 0;
    const auto x = (float) std::min (value, 1.0);
    return std::clamp ((int) std::roundf ((float) (numFrames - 1) * x), 0, numFrames - 1);
}

namespace
{
/** The index of the highest set bit of `bits` among bits 0 to count - 1, or -1. */
int highestSetBit (std::uint64_t bits, int count) noexcept
{
    for (int k = std::min (count, 64) - 1; k >= 0; --k)
        if (((bits >> k) & 1u) != 0)
            return k;
    return -1;
}
} // namespace

int ladderFrame (double value, int bits, int numFrames) noexcept
{
    if (bits <= 0 || numFrames <= 1)
        return 0;
    const auto k = highestSetBit (toBits (value), bits);
    if (k < 0)
        return 0;
    // Value 5 (binary 101) on 8 bits has k = 2 and gives 3 / 8; with 9 frames that is frame 3.
    const auto c = (float) (k + 1) / (float) bits;
    return levelFrame ((double) c, numFrames);
}

int highestBitFrame (double value, int numFrames) noexcept
{
    if (numFrames <= 1)
        return 0;
    // The -1 for no set bit becomes frame 0, and searching numFrames - 1 bits keeps the result
    // within the strip.
    return highestSetBit (toBits (value), numFrames - 1) + 1;
}

std::uint32_t bitmask (double value) noexcept
{
    return (std::uint32_t) (toBits (value) & 0xFFFFFFFFu);
}

std::uint32_t magnitudeMask (double value) noexcept
{
    constexpr double limit = 2147483648.0; // 2^31
    // The lower bound reaches past -2^31 because -2147483648.5 still truncates to a value that
    // fits.
    if (! (value > -limit - 1.0 && value < limit)) // not-a-number fails the comparison
        return 0;
    return magnitudeBits ((int) value); // truncation toward zero
}

std::uint8_t lampBrightness (double value) noexcept
{
    if (! (value > 0.0))
        return 0;
    if (value >= 1.0)
        return 255;
    return (std::uint8_t) std::min (255.0, value * 255.0);
}
} // namespace MeterMath
