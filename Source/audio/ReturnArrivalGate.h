#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>

/** Keeps a return channel to the audio that its input can have asked for, as packets arrive.

    A server answers input: everything it has sent on a channel can never be more than the input
    that has left here as packets, plus what queue corrections asked it to add. Most servers
    also always owe some of it: an encoder finishes a frame only once the sample after it has
    come, a server may keep a queue. That least debt is learnt from the answers (the least the
    server owed after any of them, over a second of the stream or until stray audio came, each
    counted once a tenth of a second of input has left since), and forgotten whenever it may
    change (a command to the server's audio, a queue correction, a server that ran dry: the
    Session counts them in an epoch). Stray audio that comes in the first moments after such a
    change and fits exactly among the answers then owed can stay: the channel then plays it,
    and stays that much late.

    A packet that takes the channel past the input less that debt brings audio that answers
    nothing. Which of the audio received lately is the stray part cannot be told from the
    counts: a stray frame that arrives while answers are still owed fits among them, and only
    the answers that come after it show the excess. So when a packet shows an excess:
    - the excess is cut from that packet, which keeps the channel's count, and so its place in
      time, exact;
    - the audio the channel took in lately (silenceWindowMs of the stream) is silenced before it
      plays (see ServerToClientChan::requestSilence), so the stray audio is never heard,
      wherever it lies among it.

    Everything is counted in samples at the transmit rate, the stream's own clock, so a host that
    runs ahead of or behind the wall clock changes nothing. Ownership: a member of its
    ServerToClientChan; everything but allow() on the thread "Session" under the return list's
    lock, allow() from any thread. */
class ReturnArrivalGate
{
public:
    /** How far back a cut silences what came in: stray audio shows once the answers it fitted
        among have come, a stream's pass or a few later. */
    static constexpr int silenceWindowMs = 300;

    /** `rate`: the transmit rate, samples per second. */
    explicit ReturnArrivalGate (double rate) : second (std::max<int64_t> (1, (int64_t) rate)) {}

    /** Of a decoded packet of `count` samples arriving at `nowMs` (for the log's timing only),
        how many to keep from its start, given the input that has left (`transmitted`) and the
        Session's epoch. */
    int admit (int count, int64_t transmitted, int64_t nowMs, int epoch) noexcept
    {
        if (epoch != learntEpoch)
        {
            learntEpoch = epoch;
            learningFrom = bucketFrom = transmitted;
            leastOwed = lastBucket = bucket = unknown;
            faultSeen = false;
        }
        const bool learnt = leastOwed != unknown && (faultSeen || transmitted - learningFrom >= second);
        const int64_t bound = transmitted + allowance.load (std::memory_order_acquire) - (learnt ? leastOwed : 0);
        const int64_t excess = std::clamp<int64_t> (answered + count - bound, 0, count);
        answered += count - excess;
        if (excess > 0)
        {
            droppedRun += excess;
            lastDropMs = nowMs;
            lastCutAt = transmitted;
            // Stray audio that fitted among the owed answers made the server seem to owe less
            // lately: what was settled before is the best there is, and counts from now on.
            faultSeen = true;
            lastBucket = bucket = unknown;
        }
        else if (! learnt)
            settle (std::max<int64_t> (bound - answered, 0), transmitted);
        return count - (int) excess;
    }

    /** Whether audio was cut within the last second of the stream. */
    bool cutLately (int64_t transmitted) const noexcept
    {
        return lastCutAt != unknown && transmitted - lastCutAt < second;
    }

    /** A copy of the last packet was dropped before it was judged: the run of cuts goes on as
        long as the copies come. */
    void noteCopyDropped (int64_t transmitted) noexcept
    {
        if (lastCutAt != unknown)
            lastCutAt = transmitted;
    }

    /** The samples kept so far, and where a window of the stream as long as `ms` began. */
    int64_t answeredCount() const noexcept { return answered; }
    int64_t windowStart (int ms) const noexcept { return answered - second * ms / 1000; }

    /** A queue correction asked the server to send `samples` more than its input carries. */
    void allow (int64_t samples) noexcept
    {
        if (samples > 0)
            allowance.fetch_add (samples, std::memory_order_acq_rel);
    }

    /** The samples cut in a run of cuts that has been over for a second at `nowMs` (one fault,
        however many packets it took), once; 0 while the run goes on, or when none. */
    int64_t takeFinishedRun (int64_t nowMs) noexcept
    {
        if (droppedRun == 0 || nowMs - lastDropMs < 1000)
            return 0;
        return std::exchange (droppedRun, 0);
    }

private:
    static constexpr int64_t unknown = std::numeric_limits<int64_t>::max();

    /** What the server owed after an answer counts once a tenth to two tenths of a second of
        input has left since: a stray frame that fits among owed answers shows only when the
        answers after it come. */
    void settle (int64_t owed, int64_t transmitted) noexcept
    {
        if (transmitted - bucketFrom >= second / 10)
        {
            leastOwed = std::min (leastOwed, lastBucket);
            lastBucket = std::exchange (bucket, unknown);
            bucketFrom = transmitted;
        }
        bucket = std::min (bucket, owed);
    }

    const int64_t second;
    std::atomic<int64_t> allowance { 0 };
    int64_t answered = 0;
    int learntEpoch = std::numeric_limits<int>::min();
    int64_t learningFrom = 0, bucketFrom = 0;
    int64_t leastOwed = unknown, lastBucket = unknown, bucket = unknown;
    bool faultSeen = false;
    int64_t droppedRun = 0, lastDropMs = 0, lastCutAt = unknown;
};
