#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Sender;

/** The delay measurement of one granted connection: three PING_REQ/PING_RSP round trips right
    after the grant, then one ping every 10 s that is only counted.

    sendPingReq() writes a PING_REQ at once through the connection's Sender and notes the time;
    timeReply() is called for each PING_RSP on the connection's reader thread. After the third
    reply it hands back the average round trip; the Session turns half of it into the one-way
    delay.

    Ownership: made by the Session thread on each grant and held by the Session through
    std::shared_ptr; the reader thread takes its own counted reference (std::atomic_load) for
    each reply, so a record dropped on the Session thread is never freed while a reply is being
    timed on it. Shares the connection's Sender. */
class Ping
{
public:
    static constexpr int burstLength = 3;

    using Clock = std::function<uint32_t()>;

    /** clock gives the time in ms (the framework's millisecond counter unless a test gives
        another). */
    explicit Ping (std::shared_ptr<Sender> sender, Clock clock = {});

    // [Session] (first ping of a burst, timer pings), [network] reader (the burst's next pings)
    /** Writes one PING_REQ at once and notes the time just after the write. */
    void sendPingReq();

    // [network] reader thread
    /** Counts one PING_RSP and times it. Returns true, with the average round trip in ms, for
        the reply that completes the burst; sends the burst's next ping after the first and the
        second reply; a reply after the burst is only counted. */
    bool timeReply (float& averageMs);

    int getReplyCount() const noexcept { return replyCount.load(); }

private:
    std::atomic<int> replyCount { 0 };
    std::atomic<uint32_t> sentAtMs { 0 };
    uint32_t lastReplyMs = 0;
    std::vector<int> roundTripsMs; // reader thread only; room for the burst reserved up front
    std::shared_ptr<Sender> sender;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ping)
};
