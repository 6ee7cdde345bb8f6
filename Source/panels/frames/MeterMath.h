#pragma once

#include <cstdint>

/** Conversions from the values that reach the panels' controls, meters and lamps (parameter
    values, slider values, indicator values the server sends) to frame indices, rows, opacities
    and bit masks. Every function is defined for any input, including not-a-number, infinities
    and values far outside the expected range, and never returns a frame outside the strip.
    Pure functions, callable on any thread. [any] */
namespace MeterMath
{
/** The frame of an N-frame strip for a proportion 0..1: round ((N - 1) * proportion), halves
    away from zero. Proportions outside 0..1 are clamped; not-a-number gives frame 0. */
int frameForProportion (double proportion, int numFrames) noexcept;

/** The frame of an N-frame strip for a value within [minimum, maximum]: the proportion of the
    range it covers, as frameForProportion. An empty or reversed range gives frame 0. */
int frameForRange (double value, double minimum, double maximum, int numFrames) noexcept;

/** The frame of an N-frame strip whose value is the frame index itself: the value truncated
    toward zero, then the nearest frame (0 below, N - 1 above); not-a-number gives frame 0. */
int frameForIndex (double value, int numFrames) noexcept;

/** The frame of an N-frame lamp following a parameter's normalised value v: v clamped to 0..1,
    floor (N * v + 0.5), with N itself shown as N - 1. Not-a-number gives frame 0. */
int frameForNormalised (float normalised, int numFrames) noexcept;

/** The opacity 0..255 of a filled lamp for an indicator value 0..1: value * 255 truncated;
    values outside 0..1 are clamped, not-a-number gives 0. */
std::uint8_t brightness (float value) noexcept;

/** The bits of an integer's magnitude; the most negative integer gives bit 31 alone. */
std::uint32_t magnitudeBits (int value) noexcept;

/** True when bit `bit` of `bits` is set; bits outside 0..31 are never set. */
bool isBitSet (std::uint32_t bits, int bit) noexcept;

/** The first lit row of a level meter's bar of `barHeight` rows for a linear level: the level
    in dB (+3.0103, -40 for levels of 0 or below), clamped to -40..0, gives the lit proportion
    p = (dB + 40) / 40, and the row (1 - p) * barHeight truncated. Not-a-number lights nothing
    (the row is barHeight). */
int meterTopRow (float level, int barHeight) noexcept;

//==============================================================================
// The encodings of the model panels' meters: an indicator value (a double the server sent)
// to a meter's state.

/** The one integer conversion of every bit encoding: the value truncated toward zero to a
    64-bit integer, a negative value in two's complement (-1 sets every bit); not-a-number and
    values outside the 64-bit range give 0. */
std::uint64_t toBits (double value) noexcept;

/** A level meter of F frames: the value clamped to 0..1 in single precision, frame
    roundf ((F - 1) * x), halves away from zero. Not-a-number gives frame 0. */
int levelFrame (double value, int numFrames) noexcept;

/** An LED ladder of `bits` bits on F frames: k, the highest set bit of toBits (value) among
    bits 0 to bits - 1, gives the proportion (k + 1) / bits, shown as a level meter; no set bit
    gives frame 0. With F = bits + 1 the frame is k + 1. */
int ladderFrame (double value, int bits, int numFrames) noexcept;

/** A highest-bit meter of F frames: k, the highest set bit of toBits (value) among bits 0 to
    F - 2, gives frame k + 1; no set bit gives frame 0. */
int highestBitFrame (double value, int numFrames) noexcept;

/** The low 32 bits of toBits (value): the mask of a row of bit lamps. */
std::uint32_t bitmask (double value) noexcept;

/** The bits of a row of lamps that shows an integer's magnitude: the value truncated toward
    zero to a 32-bit signed integer, then magnitudeBits (-5 and 5 both give 5, the most negative
    integer bit 31 alone); not-a-number and values outside the 32-bit range give 0. */
std::uint32_t magnitudeMask (double value) noexcept;

/** The opacity 0..255 of a filled lamp for an indicator value: brightness() in double
    precision (value * 255 truncated, values outside 0..1 clamped, not-a-number 0). */
std::uint8_t lampBrightness (double value) noexcept;
} // namespace MeterMath
