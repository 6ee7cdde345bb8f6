// Benchmark of the slot meters' polling beside the audio thread, as a full rack has it: 18 gain
// and meter strips (two per title bar of nine rack strips) and 9 further pollers standing for
// the rack strips' own meters call Session::getAudioIndicators every 30 ms on the message
// thread, while an audio thread runs Session::processBlock at 48 kHz in blocks of 64 samples,
// paced in real time, with one slot meter record per 960 samples arriving for each slot.
//
// Printed for rounds without and with the pollers (alternating, to share the machine's load):
//   worst and 99.9th-percentile block time in microseconds, their ratio with / without (the
//   target is at most 1.1), and the heap allocations on the audio thread (the target is none).
//
//     MeterPollBench [seconds per round, default 5] [rounds, default 3]
#include "helpers/SessionTestAccess.h"
#include "helpers/TestProcessor.h"
#include "panels/rack/StereoMeterGainComp.h"
#include "settings/ServiceConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>
#include "../common/AllocationCounter.h"

using tessivar::bench::allocations;
using tessivar::bench::countAllocations;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr int block = 64;
constexpr int numSlots = 9;

void useScratchFolders()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessivar-meter-poll-bench");
    root.createDirectory();
    for (const char* name : { "HOME", "TESSIVAR_USER_ROOT", "TESSIVAR_MACHINE_ROOT" })
        setenv (name, root.getFullPathName().toRawUTF8(), 1);
    const auto config = ServiceConfig::getFile();
    config.getParentDirectory().createDirectory();
    config.replaceWithText ("<service host=\"127.0.0.1:1\"/>\n");
}

/** A rack strip's meter polling: getAudioIndicators of one slot every 30 ms. */
struct SlotPoller : juce::Timer
{
    SlotPoller (Session& s, int slotToPoll) : session (s), slot (slotToPoll) { startTimer (30); }
    ~SlotPoller() override { stopTimer(); }
    void timerCallback() override { last = session.getAudioIndicators (slot); }

    Session& session;
    int slot;
    AudioInd last;
};

struct Figures
{
    double worstUs = 0.0, p999Us = 0.0;
    long allocations = 0;
};

/** Runs the audio thread for `seconds`, the message loop on this thread meanwhile; block times
    in microseconds. */
Figures runRound (Session& session, double seconds)
{
    std::atomic<bool> running { true };
    std::vector<double> times;
    times.reserve ((size_t) (rate * seconds / block) + 16);
    std::atomic<long> audioAllocations { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        const auto period = std::chrono::nanoseconds ((long long) (1.0e9 * block / rate));
        auto next = Clock::now();
        int sinceRecord = 0, slot = 0;
        const long before = allocations.load();
        while (running)
        {
            // What the dispatcher does on the thread "Session": slot meters beside the audio.
            sinceRecord += block;
            if (sinceRecord >= 960)
            {
                sinceRecord -= 960;
                auto& returning = SessionTestAccess::serverToClient (session);
                const juce::ScopedLock sl (returning.lock);
                returning.appendSlotIndicator (slot, 0.5f, 0.25f, false, slot == 3);
                slot = (slot + 1) % numSlots;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.1f);

            countAllocations = true;
            const auto start = Clock::now();
            session.processBlock (buffer, false);
            const auto took = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
            countAllocations = false;
            if (times.size() < times.capacity())
                times.push_back (took);

            next += period;
            std::this_thread::sleep_until (next);
        }
        audioAllocations = allocations.load() - before;
    });

    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    running = false;
    audio.join();

    Figures f;
    std::sort (times.begin(), times.end());
    if (! times.empty())
    {
        f.worstUs = times.back();
        f.p999Us = times[std::min (times.size() - 1, (size_t) ((double) times.size() * 0.999))];
    }
    f.allocations = audioAllocations.load();
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 5.0;
    const int rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 3;

    useScratchFolders();
    juce::ScopedJuceInitialiser_GUI juce;
    {
        tessivar::test::TestProcessor processor;
        Session session (&processor, &processor.treeState);
        processor.treeState.state = juce::ValueTree ("Tessivar");
        session.userSettings.setSetting ("delaySize", 1);
        session.setDelay (UserSettings::delay150ms);
        session.setHostSettings (rate, block, 2, 2);
        session.reset (true);
        SessionTestAccess::setHostPlaying (session, true); // the pollers read the store only while playing

        runRound (session, 1.0); // past the prebuffer, into PLAY

        std::vector<Figures> without, with;
        for (int r = 0; r < rounds; ++r)
        {
            without.push_back (runRound (session, seconds));

            std::vector<std::unique_ptr<StereoMeterGainComp>> strips;
            std::vector<std::unique_ptr<SlotPoller>> pollers;
            for (int slot = 0; slot < numSlots; ++slot)
            {
                strips.push_back (std::make_unique<StereoMeterGainComp> (slot, &session));
                strips.push_back (std::make_unique<StereoMeterGainComp> (slot + 1, &session));
                pollers.push_back (std::make_unique<SlotPoller> (session, slot));
            }
            for (auto& s : strips)
                s->setBounds (0, 0, 129, 309);
            with.push_back (runRound (session, seconds));
        }

        auto worstOf = [] (const std::vector<Figures>& v, double Figures::*field)
        {
            double m = 0.0;
            for (const auto& f : v)
                m = std::max (m, f.*field);
            return m;
        };
        auto allocationsOf = [] (const std::vector<Figures>& v)
        {
            long n = 0;
            for (const auto& f : v)
                n += f.allocations;
            return n;
        };

        std::printf ("Session::processBlock, 48 kHz, 64-sample blocks, %d rounds of %.0f s each\n", rounds, seconds);
        std::printf ("%-24s %12s %12s %14s\n", "", "worst us", "p99.9 us", "allocations");
        for (int r = 0; r < rounds; ++r)
        {
            std::printf ("round %d, no pollers      %12.1f %12.1f %14ld\n", r + 1, without[(size_t) r].worstUs, without[(size_t) r].p999Us, without[(size_t) r].allocations);
            std::printf ("round %d, 27 pollers      %12.1f %12.1f %14ld\n", r + 1, with[(size_t) r].worstUs, with[(size_t) r].p999Us, with[(size_t) r].allocations);
        }
        const double worstA = worstOf (without, &Figures::worstUs), worstB = worstOf (with, &Figures::worstUs);
        const double p999A = worstOf (without, &Figures::p999Us), p999B = worstOf (with, &Figures::p999Us);
        std::printf ("all rounds, no pollers    %12.1f %12.1f %14ld\n", worstA, p999A, allocationsOf (without));
        std::printf ("all rounds, 27 pollers    %12.1f %12.1f %14ld\n", worstB, p999B, allocationsOf (with));
        std::printf ("ratio with / without: worst %.2f, p99.9 %.2f (target: at most 1.10; allocations: none)\n",
                     worstA > 0.0 ? worstB / worstA : 0.0, p999A > 0.0 ? p999B / p999A : 0.0);
    }
    return 0;
}
