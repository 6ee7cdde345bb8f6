// Benchmark of the model panel engine, on the stand-in test artwork:
//   build + destroy   a panel of the engine's test table (11 controls, 12 meters and lamps),
//                     built as the title bars build it, sized, laid out and destroyed: us each
//   refresh           one meter refresh of a panel of 40 meters (level, ladder, highest-bit,
//                     brightness and bit-mask rows) whose indicator values all change between
//                     refreshes: us each, and heap allocations per refresh on the message thread
//                     (counted by a replaced operator new; the target is none)
#include "helpers/EngineTestTable.h"
#include "panels/ModelPanel.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"
#include "settings/ServiceConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>
#include "../common/AllocationCounter.h"
#include "../common/Median.h"

// Allocations are counted by the shared counter (only on a thread that switches it on).
using tessivar::bench::allocations;
using tessivar::bench::countAllocations;

namespace
{
using Clock = std::chrono::steady_clock;
using tessivar::test::EngineTestTable;

void useScratchFolders()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessivar-panel-bench");
    root.createDirectory();
    for (const char* name : { "HOME", "TESSIVAR_USER_ROOT" })
        setenv (name, root.getFullPathName().toRawUTF8(), 1);
    // The generated test artwork is only read.
    setenv ("TESSIVAR_MACHINE_ROOT", TESSIVAR_BINARY_DIR "/artwork/test-machine", 1);
    const auto config = ServiceConfig::getFile();
    config.getParentDirectory().createDirectory();
    config.replaceWithText ("<service host=\"127.0.0.1:1\"/>\n");
}

/** 40 meters over indicators 0 to 39: eight of each encoding. */
const ModelTable& fortyMeters()
{
    static const ModelTable table = []
    {
        ModelTable t;
        for (int i = 0; i < 8; ++i)
        {
            const auto x = 10 + 40 * i;
            t.meters.push_back (MeterRow::strip (5 * i, EngineTestTable::needle, 90, x, 10, MeterRow::level));
            t.meters.push_back (MeterRow::strip (5 * i + 1, EngineTestTable::ladder16, 17, x, 50, MeterRow::ladder).ladderOf (16));
            t.meters.push_back (MeterRow::strip (5 * i + 2, EngineTestTable::highest, 5, x, 80, MeterRow::highestBit));
            t.meters.push_back (MeterRow::fill (5 * i + 3, EngineTestTable::fillStyle(), x, 110));
            t.meters.push_back (MeterRow::bitmap (5 * i + 4, EngineTestTable::bitmapStyle(), x, 130, 40, 8));
        }
        return t;
    }();
    return table;
}

} // namespace

int main()
{
    useScratchFolders();
    juce::ScopedJuceInitialiser_GUI juce;
    struct QuietLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger (&quiet);
    {
        MainProcessor processor (juce::PluginHostType::UnknownHost);

        // Build and destroy.
        std::vector<double> buildUs;
        for (int i = 0; i < 300; ++i)
        {
            auto unit = Equip::create (11, "UA_1176", "UA_1176_1", 8);
            const auto start = Clock::now();
            {
                auto panel = EquipComp::create<ModelPanel> (processor.getPanelContext(), unit, EngineTestTable::background, EngineTestTable::get());
                panel->setSize (420, 200);
            }
            buildUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
        }

        // One refresh of 40 changing meters.
        auto unit = Equip::create (11, "UA_1176", "UA_1176_1", 40);
        auto panel = EquipComp::create<ModelPanel> (processor.getPanelContext(), unit, EngineTestTable::background, fortyMeters());
        panel->setSize (420, 200);
        std::vector<double> refreshUs;
        long maxAllocations = 0;
        for (int r = 0; r < 2000; ++r)
        {
            for (int i = 0; i < 40; ++i)
                unit->setIndicator (i, (r % 2 == 0) ? 0.25 * (i % 4 + 1) + 3.0 * (i % 5) : (double) (r % 7));
            allocations = 0;
            countAllocations = true;
            const auto start = Clock::now();
            panel->updateIndicators();
            const auto end = Clock::now();
            countAllocations = false;
            maxAllocations = std::max (maxAllocations, allocations.load());
            refreshUs.push_back (std::chrono::duration<double, std::micro> (end - start).count());
        }

        std::printf ("model panel engine (median)\n");
        std::printf ("%-40s %10.1f us\n", "build + destroy, test table", median (buildUs));
        std::printf ("%-40s %10.2f us\n", "refresh, 40 changing meters", median (refreshUs));
        std::printf ("%-40s %10ld\n", "allocations per refresh (most seen)", maxAllocations);
        panel.reset();
    }
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
