// Built with -ffp-contract=off (cmake/PluginTarget.cmake): the Reverb Time expansion depends on
// every addition being rounded to single precision on its own.
#include "equipment/reverb/BricTimeRanges.h"

#include <cstdio>

namespace
{
// Pads to three places, so 8 gives "  8 mSec" and 204 gives "204 mSec".
juce::String milliseconds (std::int32_t v)
{
    char text[32];
    std::snprintf (text, sizeof text, "%3d mSec", (int) v);
    return text;
}

// Two decimals hide the small drift of the accumulated value; the text ends in a blank.
juce::String seconds (float v)
{
    char text[48];
    std::snprintf (text, sizeof text, "%1.2f Sec ", (double) v);
    return text;
}

// Walks the ranges in order and appends their values to one list, so the overall index runs on
// across categories while the position restarts at 0. For Pre Delay, category 0 gives 20 values (0
// to 38), so 40 ms is category 1, position 0, overall index 20.
template <typename T, typename Format>
std::vector<BricTimeValue> expand (const std::vector<BricTimeRange<T>>& ranges, Format format)
{
    std::vector<BricTimeValue> values;
    int category = 0;
    for (const auto& range : ranges)
    {
        // A step of zero or less would never reach the end. Such a range adds no values but still
        // uses up its category number, which keeps later categories aligned with their labels.
        if (range.step > T (0))
        {
            int position = 0;
            // The running value is accumulated from the previous one, never first + n * step.
            for (T v = range.first; range.end > v; v = (T) (v + range.step))
                values.push_back ({ category, position++, format (v) });
        }
        ++category;
    }
    return values;
}
} // namespace

const std::vector<juce::String>& preDelayRangeCategory()
{
    static const std::vector<juce::String> labels { "0 - 38ms", "40ms - 96ms", "100ms - 196ms",
                                                    "204ms - 292ms", "300ms - 396ms", "404ms - 500ms" };
    return labels;
}

// Adding, removing or resizing a range shifts the overall index of every later value, so stored
// settings would then select other times.
const std::vector<BricTimeRange<std::int32_t>>& preDelayRangeParams()
{
    static const std::vector<BricTimeRange<std::int32_t>> ranges {
        { 0, 40, 2 }, { 40, 100, 4 }, { 100, 204, 8 }, { 204, 300, 8 }, { 300, 404, 8 }, { 404, 502, 8 },
    };
    return ranges;
}

const std::vector<juce::String>& reverbTimeRangeCategory()
{
    static const std::vector<juce::String> labels {
        "0.2sec - 0.95sec", "1sec - 1.95sec", "2sec - 2.95sec", "3sec - 3.9sec",  "4sec - 4.9sec",  "5sec - 5.9sec",
        "6sec - 7.8sec",    "8sec - 9.8sec",  "10sec - 14.5sec", "15sec - 19.5sec", "20sec - 30sec",
    };
    return labels;
}

const std::vector<BricTimeRange<float>>& reverbTimeRangeParams()
{
    static const std::vector<BricTimeRange<float>> ranges {
        { 0.2f, 1.0f, 0.05f },   { 1.0f, 1.97f, 0.05f },  { 2.0f, 2.97f, 0.05f }, { 3.0f, 3.97f, 0.1f },
        { 4.0f, 4.97f, 0.1f },   { 5.0f, 5.97f, 0.1f },   { 6.0f, 7.97f, 0.2f },  { 8.0f, 9.97f, 0.2f },
        { 10.0f, 14.97f, 0.5f }, { 15.0f, 19.97f, 0.5f }, { 20.0f, 30.97f, 1.0f },
    };
    return ranges;
}

const std::vector<juce::String>& delayTimeRangeCategory()
{
    static const std::vector<juce::String> labels { "100ms - 196ms", "200ms - 292ms", "300ms - 396ms",
                                                    "400ms - 492ms", "500ms - 596ms", "600ms - 692ms",
                                                    "700ms - 796ms", "800ms - 892ms", "900ms - 996ms" };
    return labels;
}

// Together the ranges form one unbroken 8 ms grid from 100 to 996: the first stops at 196 because
// 204 is past its end of 200, and the second starts at 204, overall index 13.
const std::vector<BricTimeRange<std::int32_t>>& delayTimeRangeParams()
{
    static const std::vector<BricTimeRange<std::int32_t>> ranges {
        { 100, 200, 8 }, { 204, 299, 8 }, { 300, 399, 8 }, { 404, 499, 8 }, { 500, 599, 8 },
        { 604, 699, 8 }, { 700, 799, 8 }, { 804, 899, 8 }, { 900, 999, 8 },
    };
    return ranges;
}

// Builds a new list on each call; a setting outside the enum gives an empty one.
std::vector<BricTimeValue> expandTimeRanges (BricTimeSetting setting)
{
    switch (setting)
    {
        case BricTimeSetting::preDelay: return expand (preDelayRangeParams(), milliseconds);
        case BricTimeSetting::reverbTime: return expand (reverbTimeRangeParams(), seconds);
        case BricTimeSetting::delayTime: return expand (delayTimeRangeParams(), milliseconds);
    }
    return {};
}

const std::vector<juce::String>& timeRangeCategories (BricTimeSetting setting)
{
    switch (setting)
    {
        case BricTimeSetting::preDelay: return preDelayRangeCategory();
        case BricTimeSetting::reverbTime: return reverbTimeRangeCategory();
        case BricTimeSetting::delayTime: return delayTimeRangeCategory();
    }
    // A reference needs an object that outlives the call, so a setting outside the enum gets the
    // Pre Delay labels, not an empty list.
    return preDelayRangeCategory();
}
