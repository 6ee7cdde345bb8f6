// The return channel's sample work: what enters a return ring as audio, and the conversion to
// the output that stops at the first in-band record.
#include <gtest/gtest.h>

#include "audio/ServerToClientChan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
/** The rule, written plainly: finite samples limited to ±9999, anything else 0. */
double expectedSample (float v)
{
    if (! std::isfinite (v))
        return 0.0;
    return std::clamp ((double) v, -9999.0, 9999.0);
}
} // namespace

TEST (ServerToClientChanTest, SamplesEnterFiniteAndBelowTheRecordRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {
        0.0f,     -0.0f,   0.5f,    -1.0f,    9998.99f, 9999.0f,  -9999.0f,  9999.001f,
        -10000.0f, 20000.0f, 1e30f, -1e30f,   inf,      -inf,     std::nanf (""), -std::nanf (""),
        1e-40f,   -1e-40f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
    };

    // Every special value at every position of runs that do and do not fill whole groups.
    for (size_t count : { 1u, 3u, 4u, 5u, 8u, 19u, 20u })
        for (size_t at = 0; at < count; ++at)
            for (float special : specials)
            {
                std::vector<float> in (count, 0.25f);
                in[at] = special;
                std::vector<double> out (count + 1, -1.0);
                ServerToClientChan::widenSanitised (in.data(), count, out.data());
                for (size_t i = 0; i < count; ++i)
                {
                    const double expected = expectedSample (in[i]);
                    ASSERT_EQ (out[i], expected) << "value " << in[i] << " at " << i << " of " << count;
                    ASSERT_EQ (std::signbit (out[i]), std::signbit (expected)) << "value " << in[i];
                }
                ASSERT_EQ (out[count], -1.0) << "wrote past the run";
            }
}

TEST (ServerToClientChanTest, ConversionStopsAtTheFirstRecord)
{
    constexpr size_t count = 37;
    struct Case
    {
        const char* name;
        size_t recordAt; // count: none
        double record;
    };
    const Case cases[] = {
        { "none", count, 0.0 },           { "first", 0, 10000.0 },      { "inside the first group", 5, 20003.0 },
        { "last of a group", 7, 10000.0 }, { "first of a group", 8, 10042.0 }, { "in the tail", 33, 20000.0 },
        { "last", count - 1, 19999.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<double> values (count);
        for (size_t i = 0; i < count; ++i)
            values[i] = (i % 2 == 0 ? 1.0 : -1.0) * (9999.0 - (double) i * 0.37);
        if (c.recordAt < count)
            values[c.recordAt] = c.record;
        std::vector<float> out (count, 123.0f);
        EXPECT_EQ (ServerToClientChan::copyAudioUntilRecord (values.data(), count, out.data()), c.recordAt);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ (out[i], i < c.recordAt ? (float) values[i] : 123.0f) << i;
    }
}
