#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The reverb unit's time range tables: Pre Delay and Delay Time in milliseconds, Reverb Time in
    seconds. Each setting has a list of category labels and a parallel list of ranges (first, an
    exclusive end, step); expanding the ranges in order gives every value of the setting, and a
    value's position in that expansion (its overall index) is what the host parameter stores and
    the preset block carries.

    Reverb Time expands by single-precision accumulation (v = v + step while end > v), so category
    0 ends before 1.00 s and 1.00 s is offered once, as the first value of category 1. This unit is
    compiled without floating-point contraction and must never be built with fast-math.

    The tables are built on first use and never changed. [any] safe from any thread. */

template <typename T>
struct BricTimeRange
{
    T first;
    T end;  ///< no value of the category reaches it
    T step;
};

const std::vector<juce::String>& preDelayRangeCategory();
const std::vector<BricTimeRange<std::int32_t>>& preDelayRangeParams();
const std::vector<juce::String>& reverbTimeRangeCategory();
const std::vector<BricTimeRange<float>>& reverbTimeRangeParams();
const std::vector<juce::String>& delayTimeRangeCategory();
const std::vector<BricTimeRange<std::int32_t>>& delayTimeRangeParams();

/** One value of an expanded setting; its position in the expansion is its overall index. */
struct BricTimeValue
{
    int category;
    int positionInCategory;
    juce::String text;  ///< "%3d mSec" for milliseconds, "%1.2f Sec " for seconds
};

enum class BricTimeSetting
{
    preDelay,
    reverbTime,
    delayTime
};

/** Expands a setting's ranges in category order. The same call always gives the same sequence. */
std::vector<BricTimeValue> expandTimeRanges (BricTimeSetting setting);

/** The setting's category labels, in menu order. */
const std::vector<juce::String>& timeRangeCategories (BricTimeSetting setting);
