#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

/** Watches how far one return channel runs ahead of the input that it answers, and says how
    much of it to drop so that the channel plays at the reported latency again.

    The balance of a channel is the audio that it holds less the most that the server can have
    answered (the buffering delay less the input that has not left as packets yet). A server that
    answers sample for sample keeps it at or below a level of its own: some input that it has
    been given is always on its way back (a frame its encoder keeps, packets in flight), so the
    balance is 0 only with a server that had nothing in hand at all. That level is learnt from
    the stream: the highest balance of the quarter-second spans from about three and a half
    seconds to three quarters of a second ago, never above 0 (0 until a span is known). The
    latest spans are left out, so that audio creeping ahead is caught before it is learnt.

    A balance more than the margin above the level starts an episode: from then on whatever lies
    above the level is surplus, to be dropped from the newest end of the ring (what came in
    beyond the expected stream), until a second has
    passed without any; the spans that saw the start of the episode are forgotten. A drop that
    left some surplus (the answers on their way were fewer than usual at that moment) is
    completed by a later one, so the channel ends exactly where it was before the fault.

    Ownership: a member of its ServerToClientChan. Audio thread only: no allocation, no lock. */
class ReturnSurplusWatch
{
public:
    /** Judges one block's balance (samples). Returns the samples to drop now, 0 for none; sets
        `episodeStarted` when this drop opens an episode. */
    int64_t judge (int64_t balance, int numSamples, int64_t marginSamples, double rate, bool& episodeStarted) noexcept
    {
        episodeStarted = false;
        if (! inEpisode)
        {
            learn (balance, numSamples, rate);
            if (balance - level() <= marginSamples)
                return 0;

            inEpisode = true;
            episodeStarted = true;
            quietSamples = 0;
            episodeLevel = level();
            forgetRecentSpans();
        }

        const auto surplus = balance - episodeLevel;
        if (surplus > 0)
        {
            quietSamples = 0;
            return surplus;
        }
        quietSamples += numSamples;
        if ((double) quietSamples >= rate)
            inEpisode = false;
        return 0;
    }

    bool isInEpisode() const noexcept { return inEpisode; }

    /** Surplus was dropped elsewhere (as it arrived): the episode goes on for another second. */
    void noteDroppedElsewhere() noexcept
    {
        if (inEpisode)
            quietSamples = 0;
    }

    /** Allows for a playback-stop correction that added `samples` to the return ring (took
        them, when negative) and asked the server to change its queue by as many the other way.
        A server may carry that out in its queue (the ring's share stays changed for good) or on
        the stream at once (silence sent straight away, or the next audio dropped: the ring's
        share comes back). Either is right, so the level rises by what was added, and stays
        where it was for what was taken until the stream shows the lower level: neither reading
        ever makes returned audio count as surplus. */
    void allowCorrection (int64_t samples) noexcept
    {
        if (samples <= 0)
            return;
        for (auto& span : spans)
            if (span != unknown)
                span += samples;
        episodeLevel = std::min<int64_t> (episodeLevel + samples, 0);
    }

    /** The level that the balance of a well-behaved stream keeps to, as learnt so far. */
    int64_t level() const noexcept
    {
        int64_t highest = unknown;
        for (size_t i = skippedSpans; i < spans.size(); ++i)
            highest = std::max (highest, spans[i]);
        return highest == unknown ? 0 : std::min<int64_t> (highest, 0);
    }

private:
    static constexpr int64_t unknown = std::numeric_limits<int64_t>::min();
    static constexpr size_t skippedSpans = 3; // the one running and the two latest done

    void learn (int64_t balance, int numSamples, double rate) noexcept
    {
        spans[0] = std::max (spans[0], balance);
        spanSamples += numSamples;
        if ((double) spanSamples * 4.0 < rate)
            return;
        spanSamples = 0;
        std::move_backward (spans.begin(), spans.end() - 1, spans.end());
        spans[0] = unknown;
    }

    void forgetRecentSpans() noexcept
    {
        std::fill (spans.begin(), spans.begin() + skippedSpans, unknown);
        spanSamples = 0;
    }

    std::array<int64_t, 14> spans { [] {
        std::array<int64_t, 14> a {};
        a.fill (unknown);
        return a;
    }() }; // [0] the span running, then the ones done, latest first
    int64_t spanSamples = 0;
    bool inEpisode = false;
    int64_t episodeLevel = 0;
    int64_t quietSamples = 0;
};
