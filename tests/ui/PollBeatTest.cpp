// Polling timers started at scattered moments are brought onto one beat, so that they fire in
// the same pass of the framework's timers (one wake-up of the message thread, one frame).
#include <gtest/gtest.h>

#include "helpers/MessagePump.h"
#include "helpers/SlowBuild.h"
#include "ui/PollBeat.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace tessivar::test;

namespace
{
/** Numbers the framework's timer passes: the first callback of a pass posts a message, which
    runs only after the whole pass, so every callback of one pass reads the same number. */
struct PassCounter
{
    int pass = 0;
    bool markerPosted = false;

    int current()
    {
        if (! markerPosted)
        {
            markerPosted = true;
            juce::MessageManager::callAsync ([this] { ++pass; markerPosted = false; });
        }
        return pass;
    }
};

struct Poller : juce::Timer
{
    static constexpr int periodMs = 30;

    Poller (int index_, PassCounter& passes_, std::vector<std::pair<int, int>>& fired_)
        : index (index_), passes (passes_), fired (fired_)
    {
        startTimer (periodMs);
        beat.join ([this] { ++restarts; startTimer (periodMs); });
    }
    ~Poller() override { stopTimer(); }

    void timerCallback() override { fired.push_back ({ passes.current(), index }); }

    int index;
    PassCounter& passes;
    std::vector<std::pair<int, int>>& fired;
    int restarts = 0;
    PollBeat beat { periodMs };
};

bool pumpUntil (const std::function<bool()>& done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);
    return done();
}
} // namespace

TEST (PollBeatTest, TimersStartedAtScatteredMomentsFireInTheSamePassOnceOnTheBeat)
{
    PassCounter passes;
    std::vector<std::pair<int, int>> fired; // (pass, poller)
    std::vector<std::unique_ptr<Poller>> pollers;

    // Started 7 to 19 ms apart, as strips are added to an open window one at a time.
    for (int i = 0; i < 5; ++i)
    {
        pollers.push_back (std::make_unique<Poller> (i, passes, fired));
        pumpMessages (7 + 3 * i);
    }
    const auto allRestarted = [&] { return std::all_of (pollers.begin(), pollers.end(), [] (const auto& p) { return p->restarts > 0; }); };
    ASSERT_TRUE (pumpUntil (allRestarted, scaledMs (1000))) << "the beat never restarted every poller";

    fired.clear();
    pumpUntil ([&] { return fired.size() >= 5 * 8; }, scaledMs (2000));
    ASSERT_GE (fired.size(), (size_t) 5 * 4) << "the pollers hardly ran";

    std::map<int, std::set<int>> byPass;
    for (const auto& [pass, index] : fired)
        byPass[pass].insert (index);
    // The records may begin or end inside a pass's callbacks only at their edges.
    byPass.erase (byPass.begin());
    byPass.erase (std::prev (byPass.end()));
    for (const auto& [pass, indices] : byPass)
        EXPECT_EQ (indices.size(), pollers.size()) << "pass " << pass << " ran only some of the pollers";

    for (const auto& p : pollers)
        EXPECT_EQ (p->restarts, 1) << "poller " << p->index << " was moved onto the beat more than once";
}

TEST (PollBeatTest, NoRestartAfterLeavingOrBeingDestroyedEvenDuringTheBeat)
{
    int restarts = 0;
    auto left = std::make_unique<PollBeat> (30);
    left->join ([&] { ++restarts; });
    left->leave();
    EXPECT_FALSE (left->isFollowing());
    left.reset();

    // Destroyed before the beat ticks.
    auto destroyed = std::make_unique<PollBeat> (30);
    destroyed->join ([&] { ++restarts; });
    destroyed.reset();

    // A restart that destroys another follower whose restart is still pending, whichever of
    // the two the beat reaches first.
    auto first = std::make_unique<PollBeat> (30);
    auto second = std::make_unique<PollBeat> (30);
    bool firstRan = false, secondRan = false;
    first->join ([&] { firstRan = true; second.reset(); });
    second->join ([&] { secondRan = true; first.reset(); });

    // The only follower of its beat, which destroys itself: the beat outlives its walk.
    auto lone = std::make_unique<PollBeat> (31);
    lone->join ([&] { lone.reset(); });

    ASSERT_TRUE (pumpUntil ([&] { return (firstRan || secondRan) && lone == nullptr; }, scaledMs (1000)));
    pumpMessages (3 * 30);
    EXPECT_EQ (restarts, 0);
    EXPECT_NE (firstRan, secondRan) << "a destroyed follower's restart ran";
}
