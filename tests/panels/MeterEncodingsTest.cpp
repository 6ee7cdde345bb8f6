// The encodings that turn a unit's indicator values into meter states: level meters, LED
// ladders, highest-bit meters, bit masks, magnitude rows and lamp brightness, over the documented cases and
// values no meter should ever get (not-a-number, infinities, huge and negative values).
#include "panels/frames/MeterMath.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Holds one row of the table. The encode member puts encoders with different parameters and result
// types behind one signature; long long is wide enough to keep a 32-bit mask such as 0xFFFFFFFF
// positive.
struct EncodingCase
{
    const char* encoding;
    std::function<long long (double)> encode;
    double value;
    long long expected;
};

// Captured by value, since the returned function outlives this call. Levels from 0 to 1 are spread
// over frames 0 to frames - 1 and rounded: 0.5 x 89 = 44.5 gives 45; values beyond the ends clamp.
std::function<long long (double)> level (int frames) { return [=] (double v) { return MeterMath::levelFrame (v, frames); }; }
// The highest set bit within the given number of bits decides, not how many are set: 5.9 truncates
// to 5, whose top bit is 2, so three of 16 steps are lit. With 20 bits on 20 frames a step is only
// 19/20 of a frame, which is why the results are rounded.
std::function<long long (double)> ladder (int bits, int frames) { return [=] (double v) { return MeterMath::ladderFrame (v, bits, frames); }; }
// A meter of n frames looks at n - 1 bits and shows the number of the highest set one plus one,
// with 0 for none: for five frames 8 is bit 3 and gives 4, while 3 gives 2.
std::function<long long (double)> highest (int frames) { return [=] (double v) { return MeterMath::highestBitFrame (v, frames); }; }
// The cast to long long keeps the mask unsigned, so -1 compares as 0xFFFFFFFF and not as -1.
std::function<long long (double)> mask() { return [] (double v) { return (long long) MeterMath::bitmask (v); }; }
std::function<long long (double)> magnitude() { return [] (double v) { return (long long) MeterMath::magnitudeMask (v); }; }
std::function<long long (double)> bright() { return [] (double v) { return (long long) MeterMath::lampBrightness (v); }; }
} // namespace

TEST (MeterEncodingsTest, EveryEncodingOverItsCasesAndOverValuesOutsideItsDomain)
{
    // Converting a double to an integer type that can't hold it is undefined in C++, so the
    // not-a-number, infinite and huge rows pin the result expected instead: level and brightness
    // clamp huge values, while the bit encodings return 0. A new encoding needs such rows too.
    const EncodingCase cases[] = {
        { "level 90", level (90), 0.5, 45 },            // 44.5 rounds away from zero
        { "level 90", level (90), 1.7, 89 },
        { "level 90", level (90), -3, 0 },
        { "level 90", level (90), nan, 0 },
        { "level 90", level (90), inf, 89 },
        { "level 90", level (90), -inf, 0 },
        { "level 90", level (90), 1e30, 89 },
        { "level 90", level (90), -1e30, 0 },
        { "level 1", level (1), 0.7, 0 },

        { "ladder 16/17", ladder (16, 17), 0, 0 },
        { "ladder 16/17", ladder (16, 17), 1, 1 },
        { "ladder 16/17", ladder (16, 17), 5.9, 3 },    // 5: bits 0 and 2
        { "ladder 16/17", ladder (16, 17), 32768, 16 },
        { "ladder 16/17", ladder (16, 17), 65537, 1 },  // bit 16 is ignored
        { "ladder 16/17", ladder (16, 17), -1, 16 },    // two's complement
        { "ladder 16/17", ladder (16, 17), nan, 0 },
        { "ladder 16/17", ladder (16, 17), inf, 0 },
        { "ladder 16/17", ladder (16, 17), -inf, 0 },
        { "ladder 16/17", ladder (16, 17), 1e30, 0 },   // outside the 64-bit range
        { "ladder 16/17", ladder (16, 17), -1e30, 0 },
        { "ladder 16/17", ladder (16, 17), -0.9, 0 },   // truncates to 0
        { "ladder 20/20", ladder (20, 20), 1, 1 },      // 19 x 0.05 = 0.95
        { "ladder 20/20", ladder (20, 20), 512, 10 },   // 9.5 rounds away from zero
        { "ladder 20/20", ladder (20, 20), 524288, 19 },
        { "ladder 1/2 (a bit-0 lamp)", ladder (1, 2), 1, 1 },
        { "ladder 1/2 (a bit-0 lamp)", ladder (1, 2), 2, 0 },
        { "ladder 1/2 (a bit-0 lamp)", ladder (1, 2), -1, 1 },
        { "ladder 64/65", ladder (64, 65), -1, 64 },
        { "ladder 70/71 (bits beyond 63 never set)", ladder (70, 71), -1, 64 },

        { "highest bit 5", highest (5), 8, 4 },
        { "highest bit 5", highest (5), 16, 0 },        // only bits 0 to 3 count
        { "highest bit 5", highest (5), 0, 0 },
        { "highest bit 5", highest (5), 3, 2 },
        { "highest bit 5", highest (5), -1, 4 },
        { "highest bit 5", highest (5), nan, 0 },
        { "highest bit 5", highest (5), inf, 0 },
        { "highest bit 5", highest (5), 1e30, 0 },
        { "highest bit 5", highest (5), -1e30, 0 },

        { "bitmask", mask(), 5.99, 5 },
        { "bitmask", mask(), -1, 0xFFFFFFFFll },
        { "bitmask", mask(), -2, 0xFFFFFFFEll },
        { "bitmask", mask(), 4294967297.0, 1 },        // the low 32 bits
        { "bitmask", mask(), 9223372036854775807.0, 0 }, // 2^63 after rounding: outside the range
        { "bitmask", mask(), -9223372036854775808.0, 0 }, // -2^63: only bit 63
        { "bitmask", mask(), nan, 0 },
        { "bitmask", mask(), inf, 0 },
        { "bitmask", mask(), -inf, 0 },
        { "bitmask", mask(), 1e30, 0 },
        { "bitmask", mask(), -1e30, 0 },

        { "magnitude", magnitude(), 5, 5 },
        { "magnitude", magnitude(), -5, 5 },             // the magnitude, not two's complement
        { "magnitude", magnitude(), 3.99, 3 },
        { "magnitude", magnitude(), -0.9, 0 },
        { "magnitude", magnitude(), 2147483647, 0x7FFFFFFFll },
        { "magnitude", magnitude(), -2147483648.0, 0x80000000ll },  // bit 31 alone
        { "magnitude", magnitude(), -2147483648.5, 0x80000000ll },  // truncates into the range
        { "magnitude", magnitude(), 2147483648.0, 0 },   // outside the 32-bit range
        { "magnitude", magnitude(), -2147483649.0, 0 },
        { "magnitude", magnitude(), 1e12, 0 },
        { "magnitude", magnitude(), nan, 0 },
        { "magnitude", magnitude(), inf, 0 },
        { "magnitude", magnitude(), -inf, 0 },

        { "brightness", bright(), 1, 255 },
        { "brightness", bright(), 0.5, 127 },
        { "brightness", bright(), 0, 0 },
        { "brightness", bright(), nan, 0 },
        { "brightness", bright(), inf, 255 },
        { "brightness", bright(), -inf, 0 },
        { "brightness", bright(), 1e30, 255 },
        { "brightness", bright(), -1e30, 0 },
        { "brightness", bright(), 2, 255 },             // clamped rather than wrapped
    };
    for (const auto& c : cases)
    {
        // Names the row in a failure message, since the rows share one EXPECT; the label has no
        // part in the encoding.
        SCOPED_TRACE (std::string (c.encoding) + " of " + std::to_string (c.value));
        EXPECT_EQ (c.encode (c.value), c.expected);
    }
}
