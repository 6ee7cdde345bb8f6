#pragma once

#include <functional>
#include <memory>

/** Keeps the window's polling timers of one period in step with one another.

    Every meter strip, slot strip and unit panel polls on its own 30 ms framework timer, and
    every title bar ticks on its own 100 ms one. Each timer keeps the phase of the moment it was
    started, so timers started while the window is built, or later when a strip is added, fire
    at scattered moments within each 30 ms: the message thread wakes once for each phase and
    the display paints their rows in as many frames. A follower brings its owner's timer onto
    the shared beat of its period (one per period in the process): on the beat's next tick it
    calls the owner's restart, which starts the timer again from there. The framework counts
    down every timer started during one of its timer passes from the same point, so all of them
    then fire in the same pass, and their repaints land in the same frame.

    The owner starts its timer as before, so it polls from its first period on; joining only
    moves the phase once. The beat runs while anyone follows it, in the same pass as its
    followers, so it adds no wake-up of its own.

    @code
    PollBeat beat { pollIntervalMs };   // a member
    ...
    startTimer (pollIntervalMs);
    beat.join ([this] { startTimer (pollIntervalMs); });
    ...
    beat.leave();   // before the timer is stopped for good (the destructor leaves too)
    @endcode

    A member of the component whose timer it moves. Message thread only. */
class PollBeat
{
public:
    explicit PollBeat (int periodMs);
    ~PollBeat();

    //==============================================================================
    // [message]
    /** From now on the beat calls restart once, on its next tick (a later join replaces a
        restart not yet made). */
    void join (std::function<void()> restart);

    /** No restart is made after this; the beat stops once nobody follows it. */
    void leave() noexcept;

    bool isFollowing() const noexcept { return following; }

private:
    class Beat;
    friend class Beat;

    std::shared_ptr<Beat> beat;
    std::function<void()> pendingRestart;
    bool following = false;

    PollBeat (const PollBeat&) = delete;
    PollBeat& operator= (const PollBeat&) = delete;
};
