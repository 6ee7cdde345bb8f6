/*
 * Checks the converters between floating-point samples and 32-bit words holding sign-extended
 * 16-bit or 24-bit integers. Tables of exact cases fix the rounding, clipping and byte layout;
 * sweeps then compare integers after a round trip, and the float writers with the double writers.
 * The last large test switches the converters between plain, AVX2 and AVX-512 loops through a
 * setting that outlives the call, and requires identical bits from each kind the machine has. That
 * setting has to be put back at the end, as other tests use the same converters.
 */
#include "codec/SampleConverters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Word = std::array<unsigned char, 4>;

// Joins the bytes lowest first by shifting, so the result does not depend on the host's byte
// order. The bytes are widened to unsigned before the shift because a set top bit would not fit a
// signed int. Example: 00 80 FF FF becomes 0xFFFF8000, which is -32768.
int32_t wordValue (const Word& w)
{
    return static_cast<int32_t> (static_cast<uint32_t> (w[0]) | (static_cast<uint32_t> (w[1]) << 8)
                                 | (static_cast<uint32_t> (w[2]) << 16) | (static_cast<uint32_t> (w[3]) << 24));
}

// Converts one sample. A depth other than 16 is treated as 24, here and in the other depth choices
// of this test.
Word writeFloat (int depth, float v)
{
    Word w {};
    (depth == 16 ? FloatToInt16SignExt32 : FloatToInt24SignExt32) (&v, 1, w.data());
    return w;
}

Word writeDouble (int depth, double v)
{
    Word w {};
    (depth == 16 ? DoubleToInt16SignExt32 : DoubleToInt24SignExt32) (&v, 1, w.data());
    return w;
}

struct WriteCase
{
    const char* name;
    int depth;
    float value; // exactly representable, so the float and the double form see the same number
    int32_t expected;
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
// Both limits lie one and a half steps below 1.0, where the scaled value is a tie:
// 0.9999542236328125 * 32768 = 32766.5, which rounds up to 32767. The next float below must give
// 32766. For 24 bit the tie is at 8388606.5.
const float limit16 = 0.9999542236328125f;
const float limit24 = 0.99999982118606567f;

// Samples are scaled by 2^(depth - 1) and ties round away from zero: 2^-16 * 32768 = 0.5 becomes
// 1, and -1.5 becomes -2. The range is lopsided, so -1.0 fits exactly as -32768, while 1.0 would
// be 32768 and is clipped to 32767.
const WriteCase writeCases[] = {
    { "16 one clips to the largest", 16, 1.0f, 32767 },
    { "16 minus one is the smallest", 16, -1.0f, -32768 },
    { "16 below minus one clips", 16, -2.0f, -32768 },
    { "16 plus infinity clips", 16, inf, 32767 },
    { "16 minus infinity clips", 16, -inf, -32768 },
    { "16 not a number writes zero", 16, nan, 0 },
    { "16 zero", 16, 0.0f, 0 },
    { "16 half an LSB rounds away from zero", 16, std::ldexp (1.0f, -16), 1 },
    { "16 minus half an LSB rounds away from zero", 16, -std::ldexp (1.0f, -16), -1 },
    { "16 one and a half LSB rounds up", 16, 3.0f * std::ldexp (1.0f, -16), 2 },
    { "16 minus one and a half LSB rounds down", 16, -3.0f * std::ldexp (1.0f, -16), -2 },
    { "16 just under half an LSB rounds to zero", 16, std::nextafter (std::ldexp (1.0f, -16), 0.0f), 0 },
    { "16 one half", 16, 0.5f, 16384 },
    { "16 minus one half", 16, -0.5f, -16384 },
    { "16 at the upper limit", 16, limit16, 32767 },
    { "16 just under the upper limit", 16, std::nextafter (limit16, 0.0f), 32766 },
    { "16 just above minus one", 16, std::nextafter (-1.0f, 0.0f), -32768 },
    { "24 one clips to the largest", 24, 1.0f, 8388607 },
    { "24 minus one is the smallest", 24, -1.0f, -8388608 },
    { "24 below minus one clips", 24, -1.5f, -8388608 },
    { "24 plus infinity clips", 24, inf, 8388607 },
    { "24 minus infinity clips", 24, -inf, -8388608 },
    { "24 not a number writes zero", 24, nan, 0 },
    { "24 half an LSB rounds away from zero", 24, std::ldexp (1.0f, -24), 1 },
    { "24 minus half an LSB rounds away from zero", 24, -std::ldexp (1.0f, -24), -1 },
    { "24 one half", 24, 0.5f, 4194304 },
    { "24 minus one half", 24, -0.5f, -4194304 },
    { "24 at the upper limit", 24, limit24, 8388607 },
    { "24 just under the upper limit", 24, std::nextafter (limit24, 0.0f), 8388606 },
};

TEST (SampleConvertersTest, WritingRoundsClipsAndSignExtends)
{
    for (const auto& c : writeCases)
    {
        SCOPED_TRACE (c.name);
        const auto viaFloat = writeFloat (c.depth, c.value);
        const auto viaDouble = writeDouble (c.depth, static_cast<double> (c.value));
        EXPECT_EQ (wordValue (viaFloat), c.expected);
        // Compares all four bytes, so the float and double writers must agree on the sign
        // extension too.
        EXPECT_EQ (viaFloat, viaDouble);
    }
}

struct LayoutCase
{
    const char* name;
    int depth;
    float value;
    Word bytes;
};

// Expected bytes are spelled out rather than joined by wordValue, so a mistake in that helper
// cannot hide one in the layout. At 24 bit, -1.0 is -8388608, or 0xFF800000, stored as 00 00 80
// FF.
const LayoutCase layoutCases[] = {
    { "16 minus one LSB", 16, -std::ldexp (1.0f, -15), { 0xFF, 0xFF, 0xFF, 0xFF } },
    { "16 smallest", 16, -1.0f, { 0x00, 0x80, 0xFF, 0xFF } },
    { "16 one LSB", 16, std::ldexp (1.0f, -15), { 0x01, 0x00, 0x00, 0x00 } },
    { "24 smallest", 24, -1.0f, { 0x00, 0x00, 0x80, 0xFF } },
    { "24 largest", 24, 1.0f, { 0xFF, 0xFF, 0x7F, 0x00 } },
};

TEST (SampleConvertersTest, WordLayoutIsLittleEndianAndSignExtended)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (writeFloat (c.depth, c.value), c.bytes);
        EXPECT_EQ (writeDouble (c.depth, c.value), c.bytes);
    }
}

struct ReadCase
{
    const char* name;
    int depth;
    Word bytes;
    double expected;
};

// The unused upper bytes are deliberately inconsistent with the sign in several rows. For 00 80 12
// 34 at 16 bit only 0x8000 counts, giving -32768 / 32768 = -1.0. The divisor is the same power of
// two for both signs, so the largest value stays just below 1.0.
const ReadCase readCases[] = {
    { "16 upper bytes ignored", 16, { 0x00, 0x80, 0x12, 0x34 }, -1.0 },
    { "16 largest", 16, { 0xFF, 0x7F, 0x00, 0x00 }, 0.999969482421875 },
    { "16 minus one LSB", 16, { 0xFF, 0xFF, 0xFF, 0xFF }, -1.0 / 32768.0 },
    { "16 sign from bit 15, not the upper bytes", 16, { 0xFF, 0xFF, 0x00, 0x00 }, -1.0 / 32768.0 },
    { "24 smallest, top byte ignored", 24, { 0x00, 0x00, 0x80, 0x00 }, -1.0 },
    { "24 largest, top byte ignored", 24, { 0xFF, 0xFF, 0x7F, 0x12 }, 8388607.0 / 8388608.0 },
    { "24 sign extended from bit 23", 24, { 0xFF, 0xFF, 0xFF, 0x00 }, -1.0 / 8388608.0 },
    { "24 one LSB", 24, { 0x01, 0x00, 0x00, 0xFF }, 1.0 / 8388608.0 },
};

TEST (SampleConvertersTest, ReadingTakesTheLowBitsSignExtended)
{
    for (const auto& c : readCases)
    {
        SCOPED_TRACE (c.name);
        // 99 lies outside what a reader can return, so an output that was not written shows up as
        // a failure.
        float f = 99.0f;
        double d = 99.0;
        (c.depth == 16 ? Int16SignExt32ToFloat : Int24SignExt32ToFloat) (c.bytes.data(), 1, &f);
        (c.depth == 16 ? Int16SignExt32ToDouble : Int24SignExt32ToDouble) (c.bytes.data(), 1, &d);
        EXPECT_EQ (d, c.expected);
        // Exact equality is right even for float: a 24-bit integer divided by a power of two fits
        // its significand without rounding.
        EXPECT_EQ (static_cast<double> (f), c.expected);
    }
}

TEST (SampleConvertersTest, EveryIntegerSurvivesARoundTrip)
{
    for (const int depth : { 16, 24 })
    {
        SCOPED_TRACE (depth);
        // Every 16-bit value; every 7th 24-bit value and both ends.
        const int32_t lowest = -(1 << (depth - 1));
        const int32_t highest = (1 << (depth - 1)) - 1;
        std::vector<int32_t> words;
        // The end is excluded here and added once afterwards. Both steps would land on it exactly,
        // since 16777215 is divisible by 7, and an inclusive loop would store it twice.
        for (int32_t v = lowest; v < highest; v += (depth == 16 ? 1 : 7))
            words.push_back (v);
        words.push_back (highest);
        const int count = static_cast<int> (words.size());

        std::vector<float> floats (words.size());
        std::vector<double> doubles (words.size());
        // The integers are handed over as raw bytes in the host's order, which is the converters'
        // word layout on a little-endian machine.
        const auto* in = reinterpret_cast<const unsigned char*> (words.data());
        (depth == 16 ? Int16SignExt32ToFloat : Int24SignExt32ToFloat) (in, count, floats.data());
        (depth == 16 ? Int16SignExt32ToDouble : Int24SignExt32ToDouble) (in, count, doubles.data());

        std::vector<int32_t> fromFloats (words.size()), fromDoubles (words.size());
        (depth == 16 ? FloatToInt16SignExt32 : FloatToInt24SignExt32) (
            floats.data(), count, reinterpret_cast<unsigned char*> (fromFloats.data()));
        (depth == 16 ? DoubleToInt16SignExt32 : DoubleToInt24SignExt32) (
            doubles.data(), count, reinterpret_cast<unsigned char*> (fromDoubles.data()));
        // Whole 32-bit words are compared, so the sign extension in the upper bytes has to come
        // back as well as the value.
        EXPECT_EQ (fromFloats, words);
        EXPECT_EQ (fromDoubles, words);
    }
}

TEST (SampleConvertersTest, FloatAndDoubleWritersAgreeOnEveryFloat)
{
    // Every rounding boundary of the 16-bit range and its neighbours, then random floats.
    std::vector<float> values;
    // The range runs a little past both ends of 16 bit, so the points where clipping begins are
    // covered too.
    for (int k = -32770; k <= 32770; ++k)
    {
        // The tie between k and k + 1, for example 0.5 / 32768 for k = 0. It is exact in a float,
        // so its two neighbours lie strictly on either side, one rounding down and the other up.
        const float boundary = static_cast<float> ((k + 0.5) / 32768.0);
        values.insert (values.end(), { boundary, std::nextafter (boundary, -2.0f), std::nextafter (boundary, 2.0f),
                                       static_cast<float> (k / 32768.0) });
    }
    std::mt19937 rng (7);
    // Slightly wider than -1 to 1, so that some of the random values clip.
    std::uniform_real_distribution<float> any (-1.1f, 1.1f);
    for (int i = 0; i < 100000; ++i)
        values.push_back (any (rng));

    for (const int depth : { 16, 24 })
    {
        SCOPED_TRACE (depth);
        // Widening a float to double is exact, so a difference between the results can only come
        // from the converters.
        const std::vector<double> asDoubles (values.begin(), values.end());
        std::vector<int32_t> a (values.size()), b (values.size());
        const int n = static_cast<int> (values.size());
        (depth == 16 ? FloatToInt16SignExt32 : FloatToInt24SignExt32) (values.data(), n,
                                                                        reinterpret_cast<unsigned char*> (a.data()));
        (depth == 16 ? DoubleToInt16SignExt32 : DoubleToInt24SignExt32) (asDoubles.data(), n,
                                                                          reinterpret_cast<unsigned char*> (b.data()));
        EXPECT_EQ (a, b);
    }
}

// Every kind of loop the machine has gives the plain loops' bits, on blocks long enough that each
// value passes through every lane of the wide loops' bodies as well as their leftover tails.
TEST (SampleConvertersTest, EveryKernelKindGivesThePlainBits)
{
    std::vector<float> values;
    for (const auto& c : writeCases)
        values.push_back (c.value);
    for (int k = -40; k <= 40; ++k) // rounding boundaries of both depths and their neighbours
        for (const double lsb : { 1.0 / 32768.0, 1.0 / 8388608.0 })
        {
            // Ties of both depths near zero. They are exact in float even for the 24-bit step, so
            // the neighbours fall on either side of the tie.
            const auto boundary = static_cast<float> ((k + 0.5) * lsb);
            values.insert (values.end(), { boundary, std::nextafter (boundary, -2.0f), std::nextafter (boundary, 2.0f) });
        }
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> any (-1.2f, 1.2f);
    while (values.size() % 16 != 3) // a tail after the last whole group
        values.push_back (any (rng));
    // Each value once at every lane position.
    std::vector<float> floats;
    for (int shift = 0; shift < 16; ++shift)
        floats.insert (floats.end(), values.begin() + shift, values.end());
    const std::vector<double> doubles (floats.begin(), floats.end());
    const int n = static_cast<int> (floats.size());

    std::vector<uint32_t> words (floats.size());
    for (auto& w : words) // the upper byte is noise, which reading ignores
        w = static_cast<uint32_t> (rng());
    const auto* wordBytes = reinterpret_cast<const unsigned char*> (words.data());

    struct Results
    {
        std::vector<int32_t> f16, d16, f24, d24;
        std::vector<float> read16f, read24f;
        std::vector<double> read16d, read24d;
    };
    // Runs all eight converters with whichever loops were selected last; the choice is not an
    // argument. The buffers are new for each call, so results of one kind cannot be mistaken for
    // those of another.
    const auto convertAll = [&] {
        Results r { std::vector<int32_t> (floats.size()), std::vector<int32_t> (floats.size()),
                    std::vector<int32_t> (floats.size()), std::vector<int32_t> (floats.size()),
                    std::vector<float> (floats.size()), std::vector<float> (floats.size()),
                    std::vector<double> (floats.size()), std::vector<double> (floats.size()) };
        FloatToInt16SignExt32 (floats.data(), n, reinterpret_cast<unsigned char*> (r.f16.data()));
        DoubleToInt16SignExt32 (doubles.data(), n, reinterpret_cast<unsigned char*> (r.d16.data()));
        FloatToInt24SignExt32 (floats.data(), n, reinterpret_cast<unsigned char*> (r.f24.data()));
        DoubleToInt24SignExt32 (doubles.data(), n, reinterpret_cast<unsigned char*> (r.d24.data()));
        Int16SignExt32ToFloat (wordBytes, n, r.read16f.data());
        Int24SignExt32ToFloat (wordBytes, n, r.read24f.data());
        Int16SignExt32ToDouble (wordBytes, n, r.read16d.data());
        Int24SignExt32ToDouble (wordBytes, n, r.read24d.data());
        return r;
    };

    // Remembered for two uses: to skip kinds the machine cannot run, and to restore the setting at
    // the end.
    const auto machine = machineSampleKernels();
    limitSampleKernels (SampleKernels::plain);
    const auto plain = convertAll();
    for (const auto kind : { SampleKernels::avx2, SampleKernels::avx512 })
    {
        // Relies on the enumerators being ordered from plain to the widest loops. On a machine
        // with plain loops only, both kinds are skipped and nothing is compared.
        if (kind > machine)
            continue;
        SCOPED_TRACE ("kind " + std::to_string (static_cast<int> (kind)));
        limitSampleKernels (kind);
        const auto wide = convertAll();
        // These checks are EXPECT and not ASSERT because a failed ASSERT would leave the test at
        // once and skip the restore below.
        EXPECT_EQ (wide.f16, plain.f16);
        EXPECT_EQ (wide.d16, plain.d16);
        EXPECT_EQ (wide.f24, plain.f24);
        EXPECT_EQ (wide.d24, plain.d24);
        // memcmp compares bits, where == would accept 0.0 for -0.0.
        EXPECT_EQ (0, std::memcmp (wide.read16f.data(), plain.read16f.data(), floats.size() * sizeof (float)));
        EXPECT_EQ (0, std::memcmp (wide.read24f.data(), plain.read24f.data(), floats.size() * sizeof (float)));
        EXPECT_EQ (0, std::memcmp (wide.read16d.data(), plain.read16d.data(), floats.size() * sizeof (double)));
        EXPECT_EQ (0, std::memcmp (wide.read24d.data(), plain.read24d.data(), floats.size() * sizeof (double)));
    }
    // Lifts the limit again, so that tests running later in this process use the machine's best
    // loops.
    limitSampleKernels (machine);
}

TEST (SampleConvertersTest, ZeroCountTouchesNothing)
{
    // The bytes and both samples are chosen so that a converter that handled even one element
    // would change them: 0.25 would be written as 8192 at 16 bit, and these bytes read back as
    // negative numbers.
    Word w { 0xAA, 0xBB, 0xCC, 0xDD };
    const Word untouched = w;
    float f = 0.25f;
    double d = 0.25;
    FloatToInt16SignExt32 (&f, 0, w.data());
    DoubleToInt24SignExt32 (&d, 0, w.data());
    Int16SignExt32ToFloat (w.data(), 0, &f);
    Int24SignExt32ToDouble (w.data(), 0, &d);
    EXPECT_EQ (w, untouched);
    EXPECT_EQ (f, 0.25f);
    EXPECT_EQ (d, 0.25);
}
} // namespace
