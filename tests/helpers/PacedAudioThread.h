#pragma once

#include "helpers/SlowBuild.h"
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
    and whether every output sample was finite. The Session must already have its host settings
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

    /** How many times slower this build runs than a plain one: sanitizer builds get looser time
        bounds. */
    static constexpr double slowdown = slowBuild;

    /** A block that waited on the network or on a slow thread would take seconds; 20 ms (more in
        a sanitizer build) leaves room for a busy machine preempting the audio thread. */
    static constexpr double slowestBlockBoundMs = 20.0 * slowdown;

    double blockDurationMs() const { return 1000.0 * block / rate; }
    double slowestBlockMs() const { return slowestUs.load() / 1000.0; }
    int blocksRun() const { return blocks.load(); }
    bool outputWasFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, block);
        const auto period = std::chrono::microseconds ((int64_t) std::llround (1.0e6 * block / rate));
        auto next = std::chrono::steady_clock::now();
        int64_t position = 0;
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.02f * (float) (position + i)));

            const auto start = std::chrono::steady_clock::now();
            session.processBlock (buffer, false);
            const auto took = std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - start).count();
            slowestUs = std::max (slowestUs.load(), (int64_t) took);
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
    std::atomic<int64_t> slowestUs { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread; // last: starts once everything above is ready
};
} // namespace tessivar::test
