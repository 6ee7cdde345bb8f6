// Benchmark of the slot meters' polling beside the audio thread, as a full rack has it: 18 gain
// and meter strips (two per title bar of nine rack strips) and 9 further pollers standing for
// the rack strips' own meters call Session::getAudioIndicators every 30 ms on the message
// thread, while an audio thread runs Session::processBlock at 48 kHz in blocks of 64 samples,
// paced in real time, with one slot meter record per 960 samples arriving for each slot.
//
// Printed for rounds without and with the pollers (alternating, to share the machine's load):
//   worst and 99.9th-percentile block time in microseconds, as wall time and as the audio
//   thread's own CPU time (which a loaded machine's preemption does not inflate), their ratio
//   with / without over the medians of the rounds (the target is at most 1.1), and the heap
//   allocations on the audio thread (the target is none). The audio thread asks for real-time
//   scheduling, as a host's has it; the output says whether it got it.
//
//     MeterPollBench [seconds per round, default 3] [rounds, default 6]
#include "helpers/SessionTestAccess.h"
#include "helpers/TestProcessor.h"
#include "rack/StereoMeterGainComp.h"
#include "settings/ServiceConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <thread>
#include <time.h>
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
    double worstUs = 0.0, p999Us = 0.0;       // wall time
    double worstCpuUs = 0.0, p999CpuUs = 0.0; // the audio thread's CPU time
    long allocations = 0;
};

double threadCpuUs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec / 1.0e3;
}

std::atomic<bool> realTime { false };

void worstAndP999 (std::vector<double>& times, double& worst, double& p999)
{
    std::sort (times.begin(), times.end());
    if (times.empty())
        return;
    worst = times.back();
    p999 = times[std::min (times.size() - 1, (size_t) ((double) times.size() * 0.999))];
}

/** Runs the audio thread for `seconds`, the message loop on this thread meanwhile; block times
    in microseconds. */
Figures runRound (Session& session, double seconds)
{
    std::atomic<bool> running { true };
    std::vector<double> times, cpuTimes;
    times.reserve ((size_t) (rate * seconds / block) + 16);
    cpuTimes.reserve (times.capacity());
    std::atomic<long> audioAllocations { 0 };

    std::thread audio ([&] {
        sched_param param {};
        param.sched_priority = 80;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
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
            const auto cpuStart = threadCpuUs();
            const auto start = Clock::now();
            session.processBlock (buffer, false);
            const auto took = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
            const auto cpuTook = threadCpuUs() - cpuStart;
            countAllocations = false;
            if (times.size() < times.capacity())
            {
                times.push_back (took);
                cpuTimes.push_back (cpuTook);
            }

            next += period;
            std::this_thread::sleep_until (next);
        }
        audioAllocations = allocations.load() - before;
    });

    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    running = false;
    audio.join();

    Figures f;
    worstAndP999 (times, f.worstUs, f.p999Us);
    worstAndP999 (cpuTimes, f.worstCpuUs, f.p999CpuUs);
    f.allocations = audioAllocations.load();
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 3.0;
    const int rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 6;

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

        auto medianOf = [] (const std::vector<Figures>& v, double Figures::*field)
        {
            std::vector<double> values;
            for (const auto& f : v)
                values.push_back (f.*field);
            std::sort (values.begin(), values.end());
            return values[values.size() / 2];
        };
        auto allocationsOf = [] (const std::vector<Figures>& v)
        {
            long n = 0;
            for (const auto& f : v)
                n += f.allocations;
            return n;
        };

        std::printf ("Session::processBlock, 48 kHz, 64-sample blocks (1333 us), %d rounds of %.0f s each; audio thread %s\n",
                     rounds, seconds, realTime ? "real-time (SCHED_FIFO 80)" : "at normal priority (no real-time scheduling allowed)");
        std::printf ("%-24s %10s %10s %10s %10s %12s\n", "", "worst us", "p99.9 us", "worst cpu", "p99.9 cpu", "allocations");
        auto row = [] (const char* name, int r, const Figures& f)
        {
            std::printf ("round %d, %-15s %10.1f %10.1f %10.1f %10.1f %12ld\n", r, name, f.worstUs, f.p999Us, f.worstCpuUs, f.p999CpuUs, f.allocations);
        };
        for (int r = 0; r < rounds; ++r)
        {
            row ("no pollers", r + 1, without[(size_t) r]);
            row ("27 pollers", r + 1, with[(size_t) r]);
        }
        Figures a { medianOf (without, &Figures::worstUs), medianOf (without, &Figures::p999Us),
                    medianOf (without, &Figures::worstCpuUs), medianOf (without, &Figures::p999CpuUs), allocationsOf (without) };
        Figures b { medianOf (with, &Figures::worstUs), medianOf (with, &Figures::p999Us),
                    medianOf (with, &Figures::worstCpuUs), medianOf (with, &Figures::p999CpuUs), allocationsOf (with) };
        std::printf ("median,  %-15s %10.1f %10.1f %10.1f %10.1f %12ld\n", "no pollers", a.worstUs, a.p999Us, a.worstCpuUs, a.p999CpuUs, a.allocations);
        std::printf ("median,  %-15s %10.1f %10.1f %10.1f %10.1f %12ld\n", "27 pollers", b.worstUs, b.p999Us, b.worstCpuUs, b.p999CpuUs, b.allocations);
        auto ratio = [] (double x, double y) { return y > 0.0 ? x / y : 0.0; };
        std::printf ("ratio with / without: worst %.2f, p99.9 %.2f; cpu worst %.2f, cpu p99.9 %.2f (target: at most 1.10; allocations: none)\n",
                     ratio (b.worstUs, a.worstUs), ratio (b.p999Us, a.p999Us), ratio (b.worstCpuUs, a.worstCpuUs), ratio (b.p999CpuUs, a.p999CpuUs));
    }
    return 0;
}
