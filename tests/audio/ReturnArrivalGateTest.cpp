// Which returning audio a channel keeps: a stream of answers from a server that always owes the
// last frame (as an encoder that finishes a frame once the sample after it has come), with stray
// frames put among them at different moments. The channel's count must come out exact: every
// stray sample cut, no answer's sample more.
#include <gtest/gtest.h>

#include "audio/ReturnArrivalGate.h"
#include "audio/ServerToClientChan.h"

#include <string>
#include <vector>

namespace
{
constexpr int frame = 540;

/** Plays `passes` passes of three frames, 33 ms apart, through the gate: after each pass the
    server answers every frame but the last one that has left. `stray` puts `strayCount` samples
    of stray audio after the given answer of the given pass (pass, answer), `epochAt` changes
    the epoch before that pass. Returns the samples kept beyond the answers (negative: answers
    cut). */
int64_t play (ReturnArrivalGate& gate, int passes, std::pair<int, int> stray, int strayCount, int epochAt = -1)
{
    int64_t transmitted = 0, answers = 0, kept = 0, ms = 0;
    int epoch = 0;
    for (int pass = 0; pass < passes; ++pass, ms += 33)
    {
        if (pass == epochAt)
            ++epoch;
        transmitted += 3 * frame;
        for (int answer = 0; answers + frame <= transmitted - frame; ++answer)
        {
            kept += gate.admit (frame, transmitted, ms, epoch);
            answers += frame;
            if (std::make_pair (pass, answer) == stray)
                for (int left = strayCount; left > 0; left -= frame)
                    kept += gate.admit (std::min (left, frame), transmitted, ms, epoch);
        }
    }
    return kept - answers;
}
} // namespace

TEST (ReturnArrivalGateTest, StrayAudioIsCutToTheSampleWhereverItComes)
{
    const struct
    {
        const char* name;
        std::pair<int, int> stray;
        int count;
        int epochAt;
    } cases[] = {
        { "no stray audio", { -1, -1 }, 0, -1 },
        { "a frame among owed answers, once the debt is learnt", { 60, 0 }, frame, -1 },
        { "a frame after the last answer of a pass", { 60, 2 }, frame, -1 },
        { "a run far beyond the input", { 60, 1 }, 40 * frame, -1 },
        { "half a frame", { 60, 0 }, frame / 2, -1 },
        { "before the debt is learnt", { 10, 0 }, 3 * frame, -1 },
        { "soon after the epoch changed", { 50, 0 }, 3 * frame, 40 },
        { "an epoch change and no stray audio", { -1, -1 }, 0, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReturnArrivalGate gate (48000.0);
        EXPECT_EQ (play (gate, 120, c.stray, c.count, c.epochAt), 0);
        EXPECT_EQ (gate.takeFinishedRun (1000000), c.count) << "told once, with all that was cut";
        EXPECT_EQ (gate.takeFinishedRun (2000000), 0);
    }
}

TEST (ReturnArrivalGateTest, AudioAQueueCorrectionAskedForIsKept)
{
    ReturnArrivalGate gate (48000.0);
    EXPECT_EQ (gate.admit (frame, frame, 0, 0), frame);
    gate.allow (100);
    EXPECT_EQ (gate.admit (100, frame, 10, 0), 100);
    EXPECT_EQ (gate.admit (frame, frame, 20, 0), 0);
    EXPECT_EQ (gate.takeFinishedRun (20), 0) << "not while the run may go on";
    EXPECT_EQ (gate.takeFinishedRun (1020), frame);
}

// Silencing what came in lately leaves the audio before it, the channel's count and its records,
// in the ring and in what the thread "Session" appended, wherever the ring's positions wrap.
TEST (ServerToClientChanTest, SilencingKeepsTheCountTheRecordsAndWhatCameBefore)
{
    const struct
    {
        const char* name;
        uint64_t from; // in the values appended
        std::vector<double> held;
    } cases[] = {
        { "everything", 0, { 0, 0, 10007, 2, 0.5, 0, 0, 20001, 0.25, 0.5, 0, 1, 0, 0, 0, 0 } },
        { "from the second run", 5, { 0.5, -0.25, 10007, 2, 0.5, 0, 0, 20001, 0.25, 0.5, 0, 1, 0, 0, 0, 0 } },
        { "what is still to move", 12, { 0.5, -0.25, 10007, 2, 0.5, 1, 0.75, 20001, 0.25, 0.5, 0, 1, 0, 0, 0, 0 } },
    };
    for (const size_t advance : { (size_t) 0, GrowingRing<double>::initialWorkingSize - 5 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + ", advanced " + std::to_string (advance));
            ServerToClientChan chan (48000.0, 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
            chan.ring.pushFill (0.0, advance);
            chan.ring.skip (advance);
            const float audio[] = { 0.5f, -0.25f, 1.0f, 0.75f };
            const double unit[] = { 10007, 2, 0.5 }, slot[] = { 20001, 0.25, 0.5, 0, 1 };
            chan.appendAudio (audio, 2);
            chan.appendRecord (unit, 3);
            chan.appendAudio (audio + 2, 2);
            chan.moveIncoming();
            chan.appendRecord (slot, 5);
            chan.appendAudio (audio, 4);

            chan.requestSilence (c.from);
            EXPECT_TRUE (chan.silenceRequested.load());
            chan.silenceAsked();
            EXPECT_FALSE (chan.silenceRequested.load());
            EXPECT_EQ (chan.heldAudio(), 8);
            std::vector<double> held (chan.ring.read_available());
            chan.ring.pop (held.data(), held.size());
            EXPECT_EQ (held, c.held);
        }
}
