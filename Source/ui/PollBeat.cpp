#include "ui/PollBeat.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <utility>
#include <vector>

/** The shared timer of one period. It exists while some PollBeat of its period does, and runs
    while one follows it. */
class PollBeat::Beat : private juce::Timer,
                       public std::enable_shared_from_this<PollBeat::Beat>
{
public:
    explicit Beat (int period) : periodMs (period) {}
    ~Beat() override { stopTimer(); }

    static std::shared_ptr<Beat> shared (int periodMs)
    {
        // Message thread only, so the table needs no lock; it holds a few periods at most.
        static std::vector<std::pair<int, std::weak_ptr<Beat>>> beats;
        auto it = std::find_if (beats.begin(), beats.end(), [periodMs] (const auto& b) { return b.first == periodMs; });
        if (it == beats.end())
            it = beats.insert (beats.end(), { periodMs, {} });
        auto beat = it->second.lock();
        if (beat == nullptr)
        {
            beat = std::make_shared<Beat> (periodMs);
            it->second = beat;
        }
        return beat;
    }

    void add (PollBeat& follower)
    {
        if (std::find (followers.begin(), followers.end(), &follower) == followers.end())
            followers.push_back (&follower);
        if (! isTimerRunning())
            startTimer (periodMs);
    }

    void remove (PollBeat& follower) noexcept
    {
        followers.erase (std::remove (followers.begin(), followers.end(), &follower), followers.end());
        if (followers.empty())
            stopTimer();
    }

private:
    void timerCallback() override
    {
        // Once every follower has been moved, which is the usual state, there is nothing to do.
        if (std::none_of (followers.begin(), followers.end(), [] (const PollBeat* f) { return f->pendingRestart != nullptr; }))
            return;

        // A restart may make or drop followers (it is the owner's code), even the last one:
        // the beat keeps itself alive for the walk, takes each pending restart out before
        // calling it, and walks a copy of the list.
        const auto self = shared_from_this();
        auto now = followers;
        for (auto* follower : now)
        {
            if (std::find (followers.begin(), followers.end(), follower) == followers.end())
                continue;
            auto restart = std::move (follower->pendingRestart);
            follower->pendingRestart = nullptr;
            if (restart)
                restart();
        }
    }

    const int periodMs;
    std::vector<PollBeat*> followers;
};

PollBeat::PollBeat (int periodMs) : beat (Beat::shared (periodMs)) {}

PollBeat::~PollBeat()
{
    leave();
}

void PollBeat::join (std::function<void()> restart)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    pendingRestart = std::move (restart);
    following = true;
    beat->add (*this);
}

void PollBeat::leave() noexcept
{
    if (! following)
        return;
    following = false;
    pendingRestart = nullptr;
    beat->remove (*this);
}
