#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivar::test
{
/** The offline engine's commands as the tests note them: the number, then 'n' (written at once
    by the caller), 'q' (queued) or 'w' (written at once by a worker). A queued command leaves on
    whichever thread writes next in turn with it (the send thread, or a worker or caller that takes
    it ahead of its own at-once write so as not to overtake it): an expected 'q' matches a written
    'q', 'w' or 'n'; the rest match exactly, in the same order. */
inline ::testing::AssertionResult sameCommands (const std::vector<std::string>& written, const std::vector<std::string>& expected)
{
    bool same = written.size() == expected.size();
    for (size_t i = 0; same && i < written.size(); ++i)
    {
        const auto& w = written[i];
        const auto& e = expected[i];
        same = w.size() == e.size() && ! e.empty() && w.substr (0, w.size() - 1) == e.substr (0, e.size() - 1)
               && (w.back() == e.back() || e.back() == 'q');
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "written " << ::testing::PrintToString (written) << ", expected "
                                         << ::testing::PrintToString (expected);
}
} // namespace tessivar::test
