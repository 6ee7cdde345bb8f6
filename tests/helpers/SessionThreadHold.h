#pragma once

#include "helpers/LogCapture.h"
#include "session/Session.h"

#include <atomic>
#include <future>

namespace tessivar::test
{
/** Keeps the thread "Session" busy from construction until release() (or the end of scope), so
    that what other threads post to it waits. Owned by one test. With waitForEntry false the hold
    takes its place in the thread's queue behind what is already posted, and holds from when the
    thread reaches it. */
class SessionThreadHold
{
public:
    explicit SessionThreadHold (Session& s, bool waitForEntry = true)
    {
        auto released = gate.get_future().share();
        s.post ([released, this] {
            entered = true;
            released.wait();
        });
        if (waitForEntry)
            waitUntil ([this] { return entered.load(); }, 5000);
    }

    bool hasEntered() const { return entered.load(); }

    ~SessionThreadHold() { release(); }

    void release()
    {
        if (! done.exchange (true))
            gate.set_value();
    }

private:
    std::promise<void> gate;
    std::atomic<bool> entered { false }, done { false };
};
} // namespace tessivar::test
