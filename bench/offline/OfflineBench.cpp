// Measures, best in a Release build:
//  1. Offline::capture per stereo block of 64, 512 and 4096 samples while the engine captures
//     (its capture thread draining the queues meanwhile): p50, p99 and max in nanoseconds next
//     to two plain copies of the same samples: into one block-sized buffer, which stays in the
//     cache, and on through two buffers of the queues' size, which is what the queues cost as
//     memory (each block lands where nothing was written for a long time). The bound, 4x, is
//     judged against the second. Then the heap allocations and minor page faults on the calling
//     thread during the measured blocks.
//  2. The queue high-water mark over a stereo take of the given length at 44.1, 96 and 192 kHz,
//     the blocks pushed at the given multiple of real time, and where it stood in the take's
//     first and last minute; the memory one channel's queue held when armed and at most, and
//     whether a push found its memory not ready.
//
//     OfflineBench                       (both; a ten-minute take at 20x real time)
//     OfflineBench --blocks              (the first part only)
//     OfflineBench --minutes 2 --speed 10

#include "offline/Offline.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <vector>
#include "../common/AllocationCounter.h"

// Allocations are counted by the shared counter (only on a thread that switches it on).
using tessivar::bench::allocations;
using tessivar::bench::countAllocations;

namespace
{
using Clock = std::chrono::steady_clock;

long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double percentile (std::vector<double> v, double p)
{
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min<double> ((double) v.size() - 1, p * (double) v.size())];
}

/** An engine that captures (no connection needed: nothing is sent without a Sender). */
void startCapture (Offline& offline, double rate)
{
    offline.reset (2, 2, rate);
    offline.processEvent (Offline::CONNECT);
    offline.processEvent (Offline::ARM);
    offline.beginCapture();
    offline.captureStarted();
}

void measureBlocks()
{
    std::printf ("Offline::capture per stereo block (ns), against a plain copy of the same samples\n");
    std::printf ("%6s %10s %10s %10s | %10s %10s | %10s %10s | %7s %7s\n", "block", "p50", "p99", "max", "hot p50",
                 "x hot", "far p50", "x far", "allocs", "faults");
    for (const int block : { 64, 512, 4096 })
    {
        Offline offline (nullptr);
        startCapture (offline, 48000.0);

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> left ((size_t) block), right ((size_t) block), copyLeft ((size_t) block), copyRight ((size_t) block);
        for (int i = 0; i < block; ++i)
            left[(size_t) i] = dist (rng), right[(size_t) i] = dist (rng);
        const float* channels[] = { left.data(), right.data() };

        // As many blocks as the queues hold, so that none is dropped.
        const int blocks = std::min (20000, (int) (OfflineChanOut::queueCapacity / (size_t) block) / 2);
        // Made and touched before: the figures' own pages must not count as the engine's faults.
        std::vector<double> captureNs ((size_t) blocks, 0.0), copyNs ((size_t) blocks, 0.0), farNs ((size_t) blocks, 0.0);
        // The far copy's destination: as large as a queue per channel, zeroed so its pages are
        // mapped, written on block by block as the queues are.
        std::vector<float> farLeft (OfflineChanOut::queueCapacity), farRight (OfflineChanOut::queueCapacity);
        // Warm-up: the code's own pages are mapped at its first call, not the engine's doing.
        for (int b = 0; b < 16; ++b)
        {
            offline.capture (channels, 2, 0, block);
            std::memcpy (copyLeft.data(), left.data(), (size_t) block * sizeof (float));
        }
        allocations = 0;
        const long faultsBefore = minorFaults();
        countAllocations = true;
        for (int b = 0; b < blocks; ++b)
        {
            auto start = Clock::now();
            offline.capture (channels, 2, 0, block);
            captureNs[(size_t) b] = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
            start = Clock::now();
            std::memcpy (copyLeft.data(), left.data(), (size_t) block * sizeof (float));
            std::memcpy (copyRight.data(), right.data(), (size_t) block * sizeof (float));
            copyNs[(size_t) b] = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
            const auto at = ((size_t) b * (size_t) block) % (OfflineChanOut::queueCapacity - (size_t) block);
            start = Clock::now();
            std::memcpy (farLeft.data() + at, left.data(), (size_t) block * sizeof (float));
            std::memcpy (farRight.data() + at, right.data(), (size_t) block * sizeof (float));
            farNs[(size_t) b] = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
        }
        countAllocations = false;
        const long faults = minorFaults() - faultsBefore;
        const double p50 = percentile (captureNs, 0.5), copy50 = percentile (copyNs, 0.5), far50 = percentile (farNs, 0.5);
        std::printf ("%6d %10.0f %10.0f %10.0f | %10.0f %10.2f | %10.0f %10.2f | %7ld %7ld\n", block, p50,
                     percentile (captureNs, 0.99), percentile (captureNs, 1.0), copy50, p50 / std::max (1.0, copy50),
                     far50, p50 / std::max (1.0, far50), allocations.load(), faults);
        offline.processEvent (Offline::CANCEL);
    }
}

void measureQueue (double minutes, double speed)
{
    std::printf ("\nQueue high-water mark over a %.0f-minute stereo take pushed at %.0fx real time (512-sample blocks)\n",
                 minutes, speed);
    std::printf ("%8s %14s %12s %16s %16s %10s %10s %8s\n", "rate", "high-water", "of capacity", "first minute", "last minute",
                 "MB armed", "MB most", "starved");
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        Offline offline (nullptr);
        startCapture (offline, rate);
        const size_t armed = offline.getCaptureChannel (0)->queue.heldSamples();
        size_t mostHeld = armed;
        constexpr int block = 512;
        std::vector<float> samples (block, 0.25f);
        const float* channels[] = { samples.data(), samples.data() };

        const auto total = (int64_t) (minutes * 60.0 * rate);
        const auto minute = (int64_t) (60.0 * rate);
        const auto period = std::chrono::nanoseconds ((int64_t) (1.0e9 * block / rate / speed));
        auto next = Clock::now();
        size_t high = 0, firstMinute = 0, lastMinute = 0;
        for (int64_t at = 0; at < total; at += block)
        {
            offline.capture (channels, 2, 0, block);
            const auto chan = offline.getCaptureChannel (0);
            const size_t waiting = chan->queue.capacity() - chan->queue.write_available();
            high = std::max (high, waiting);
            mostHeld = std::max (mostHeld, chan->queue.heldSamples());
            if (at < minute)
                firstMinute = std::max (firstMinute, waiting);
            if (at >= total - minute)
                lastMinute = std::max (lastMinute, waiting);
            next += period;
            std::this_thread::sleep_until (next);
        }
        const auto chan = offline.getCaptureChannel (0);
        constexpr double mb = 1024.0 * 1024.0 / sizeof (float);
        std::printf ("%8.0f %14zu %11.2f%% %16zu %16zu %10.1f %10.1f %8s\n", rate, high,
                     100.0 * (double) high / (double) chan->queue.capacity(), firstMinute, lastMinute, (double) armed / mb,
                     (double) mostHeld / mb, chan->queue.wasStarved() ? "yes" : "no");
        offline.processEvent (Offline::CANCEL);
    }
}
} // namespace

/** Keeps the engine's log lines off the figures. */
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the engine's broadcasts need a message manager
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    bool blocksOnly = false;
    double minutes = 10.0, speed = 20.0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--blocks")
            blocksOnly = true;
        else if (arg == "--minutes" && i + 1 < argc)
            minutes = std::atof (argv[++i]);
        else if (arg == "--speed" && i + 1 < argc)
            speed = std::atof (argv[++i]);
    }
    // The engine's private folder goes under TMPDIR; keep it out of the machine's shared one.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessivar-offline-bench");
    scratch.createDirectory();
    setenv ("TMPDIR", scratch.getFullPathName().toRawUTF8(), 1);

    measureBlocks();
    if (! blocksOnly)
        measureQueue (minutes, speed);
    scratch.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
