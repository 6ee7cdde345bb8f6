#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

/** The middle value of a set of timings (the upper middle for an even count; 0 for none): a run
    that the machine's other work held back does not move it. */
inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
