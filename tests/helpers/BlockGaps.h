#pragma once

#include "session/Session.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>

namespace tessivar::test
{
/** The longest time a test's host thread went from the start of one block to the start of the
    next, as the Session's own watch on the host meets it (it goes by when each block began).
    A machine that holds the thread back between two blocks makes the gap longer than the test's
    own. */
class BlockGaps
{
public:
    /** Call just before a block goes in; `counted` when the gap that ends here is one the test
        judges (one inside the take, say). */
    void blockStarts (bool counted = true) noexcept
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (counted && lastStartMs > 0.0)
            longestMs = std::max (longestMs, now - lastStartMs);
        lastStartMs = now;
    }

    double longest() const noexcept { return longestMs; }

    /** When the last block began, in juce::Time::getMillisecondCounterHiRes() time. */
    double lastStart() const noexcept { return lastStartMs; }

private:
    double lastStartMs = 0.0, longestMs = 0.0;
};

/** Whether a take is to be played again because the machine held its host thread back: a gap of
    `longestGapMs` between two blocks as long as the Session waits for a host that is gone, after
    which the Session took it so and `dropped` the take. Says what it decided. A gap at the limit
    that the Session did not take for a host gone (its timer came late, say) leaves a take that
    went on, and that take is judged as usual. */
inline bool takeMetAHostGoneStall (double longestGapMs, bool dropped, int attempt, int attempts)
{
    if (longestGapMs < (double) Session::takeStallMs)
        return false;
    if (! dropped)
    {
        std::printf ("the machine held the host thread %.1f ms between two blocks, at the limit of %d ms, and the take went "
                     "on: it is judged as usual\n",
                     longestGapMs, Session::takeStallMs);
        return false;
    }
    std::printf ("stall: the machine held the host thread %.1f ms between two blocks of the take (a take ends after %d ms "
                 "without one), so the take was dropped; attempt %d of %d%s\n",
                 longestGapMs, Session::takeStallMs, attempt, attempts, attempt < attempts ? ", played again" : "");
    return true;
}
} // namespace tessivar::test
