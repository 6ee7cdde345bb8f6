// Benchmark of parameter changes made on a plain thread (as a host's automation makes them) while
// a model panel is open, with a real log file being flushed:
//   DBX_165A      a panel whose model does not hear its own parameters (the engine alone)
//   NEVE_33609N   three of its parameters drive lamps through the engine's parameter lamp rules
//   LTL_SB        every change writes a log line (two for Tone) on the changing thread
// 100000 changes per panel, cycling through the unit's parameters: mean ns per change; for
// LTL_SB also the worst change while another thread flushes the log to the disk every 2 ms, and
// beside it the worst without any flush (what the machine's scheduling alone gives).
#include "equipment/ModelDeclaration.h"
#include "log/TimestampLogger.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"
#include "settings/ServiceConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int numChanges = 100000;

void useScratchFolders()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessivar-parameter-bench");
    root.createDirectory();
    for (const char* name : { "HOME", "TESSIVAR_USER_ROOT" })
        setenv (name, root.getFullPathName().toRawUTF8(), 1);
    setenv ("TESSIVAR_MACHINE_ROOT", TESSIVAR_BINARY_DIR "/artwork/test-machine", 1);
    const auto config = ServiceConfig::getFile();
    config.getParentDirectory().createDirectory();
    config.replaceWithText ("<service host=\"127.0.0.1:1\"/>\n");
}

struct Figures
{
    double meanNs = 0, worstNs = 0;
};

/** numChanges changes of the unit's parameters from a plain thread, each timed. */
Figures automate (const ParameterRegistry::ParamList& params)
{
    Figures f;
    std::thread automation ([&] {
        double total = 0;
        for (int i = 0; i < numChanges; ++i)
        {
            auto* p = params[(size_t) i % params.size()];
            const auto to = (i / (int) params.size()) % 2 == 0 ? 1.0f : 0.0f;
            const auto start = Clock::now();
            p->setValueNotifyingHost (to);
            const auto ns = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
            total += ns;
            f.worstNs = std::max (f.worstNs, ns);
        }
        f.meanNs = total / numChanges;
    });
    automation.join();
    return f;
}
} // namespace

int main()
{
    useScratchFolders();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto logFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessivar-parameter-bench/log.txt");
    logFile.deleteFile();
    TimestampLogger log;
    log.setLogFile (logFile.getFullPathName());
    {
        MainProcessor processor (juce::PluginHostType::UnknownHost);
        juce::Logger::setCurrentLogger (&log); // in place of the Session's own log
        const auto& registry = processor.getParameterRegistry();

        Figures plain, neve, ltl, ltlQuiet;
        {
            auto panel = findModelDeclaration ("DBX_165A")->createPanel (processor.getPanelContext(), Equip::create (1, "DBX_165A", "DBX_165A_1", 1));
            plain = automate (registry.getEquipParams ("DBX_165A_1"));
        }
        {
            auto panel = findModelDeclaration ("NEVE_33609N")->createPanel (processor.getPanelContext(), Equip::create (2, "NEVE_33609N", "NEVE_33609N_1", 2));
            neve = automate (registry.getEquipParams ("NEVE_33609N_1"));
        }
        {
            auto panel = findModelDeclaration ("LTL_SB")->createPanel (processor.getPanelContext(), Equip::create (3, "LTL_SB", "LTL_SB_1", 2));
            ltlQuiet = automate (registry.getEquipParams ("LTL_SB_1"));
            log.flush();
            std::atomic<bool> stop { false };
            std::thread flusher ([&] {
                while (! stop)
                {
                    log.flush();
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
            ltl = automate (registry.getEquipParams ("LTL_SB_1"));
            stop = true;
            flusher.join();
        }

        std::printf ("parameter changes from a plain thread, %d per panel\n", numChanges);
        std::printf ("%-44s %10.0f ns\n", "DBX_165A (no own listener), mean", plain.meanNs);
        std::printf ("%-44s %10.0f ns  (%.2f x the plain panel)\n", "NEVE_33609N (lamp rules), mean", neve.meanNs,
                    neve.meanNs / plain.meanNs);
        std::printf ("%-44s %10.0f ns\n", "LTL_SB (log line per change), mean", ltl.meanNs);
        std::printf ("%-44s %10.0f ns\n", "LTL_SB, worst change during flushes", ltl.worstNs);
        std::printf ("%-44s %10.0f ns (mean %.0f ns)\n", "LTL_SB, worst change without a flush", ltlQuiet.worstNs, ltlQuiet.meanNs);
        std::printf ("%-44s %10.0f ns\n", "DBX_165A, worst change", plain.worstNs);
        std::printf ("%-44s %10lld bytes\n", "log written", (long long) logFile.getSize());
        juce::Logger::setCurrentLogger (nullptr);
    }
    return 0;
}
