#pragma once

#include "helpers/HostAudioPriority.h"
#include "helpers/SlowBuild.h"
#include "helpers/ThreadStall.h"
#include "session/Session.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace tessivar::test
{
/** Stands in for the host's audio thread: calls Session::processBlock with a stereo sine, one
    block every block duration, in real time, until it is stopped; it records the slowest call
    (also without the time the machine held the thread back) and whether every output sample was
    finite. The Session must already have its host settings
    (setHostSettings and reset).

    Owned by one test; stop() (or the destructor) joins the thread, so destroy it before the
    Session. */
class PacedAudioThread
{
public:
    PacedAudioThread (Session& s, double sampleRate, int blockSize)
        : session (s), rate (sampleRate), block (blockSize), thread ([this] { run(); })
    {
    }

    ~PacedAudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    /** How many times slower this build runs than a plain one on an idle machine: sanitizer
        builds and a busy machine get looser time bounds. */
    static double slowdown() { return slowBuild(); }

    /** A block that waited on the network or on a slow thread would take seconds; 20 ms (more in
        a sanitizer build or on a busy machine) bounds a block's own time, the time the machine
        held the thread back taken off (CallTimes). */
    static double slowestBlockBoundMs() { return 20.0 * slowdown(); }

    double blockDurationMs() const { return 1000.0 * block / rate; }
    /** The slowest block, in real time and without the machine's stalls of this thread; read
        them after stop(). */
    const CallTimes& blockTimes() const { return times; }
    int blocksRun() const { return blocks.load(); }
    bool outputWasFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        const auto period = std::chrono::microseconds ((int64_t) std::llround (1.0e6 * block / rate));
        auto next = std::chrono::steady_clock::now();
        int64_t position = 0;
        const HostAudioPriority priority;
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.02f * (float) (position + i)));

            const auto waitedBefore = runQueueWaitMs();
            const auto start = std::chrono::steady_clock::now();
            session.processBlock (buffer, false);
            const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            times.add (took, runQueueWaitMs() - waitedBefore);
            position += block;
            ++blocks;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;

            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    Session& session;
    const double rate;
    const int block;
    std::atomic<bool> running { true };
    CallTimes times; // this thread's only, until it is joined
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread; // last: starts once everything above is ready
};
} // namespace tessivar::test
