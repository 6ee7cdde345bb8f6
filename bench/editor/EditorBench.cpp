// Benchmark of the plug-in window, on the stand-in test artwork:
//   open     the window opened in a fresh process (this program runs itself once per case) with
//            0 strips, 9 single strips and 9 dual strips, each beside a user presets.xml of 10 KB
//            and of 5 MB: ms to build the window (median of 5 processes), and one bare parse of
//            the same file in the same process. The preset document is parsed once and shared,
//            so the 5 MB case should cost at most the 10 KB case plus 1.2 bare parses.
//   meters   only with a display (DISPLAY set, e.g. under Xvfb): the window on screen with nine
//            dual strips, every slot meter and unit indicator changing every 30 ms on a thread of
//            its own while the host "plays": the message thread's CPU time as a share of one
//            core over 5 s (target: at most 25 %). The loop waits for events as a host's does;
//            the same loop with no window open is measured first (it should be near 0), and the
//            window's own share is the difference. Measured twice: with the rack built before the
//            window opens, and with nine units inserted into the open window one at a time, 37 ms
//            apart, as a user adds them from the menu (their timers start at scattered moments).
//            Last, a plain window of the same size with nothing changing: the framework's own
//            cost for a window on screen, the floor under both.
//
//     EditorBench            (both)
//     EditorBench --meters   (the second only)
#include "editor/EquipMenu.h"
#include "editor/MainEditor.h"
#include "helpers/SessionTestAccess.h"
#include "params/StateKeys.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"
#include "settings/Paths.h"
#include "settings/ServiceConfig.h"

#include <WindowManagerAtoms.h>

#include "../common/Median.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its endless loop (runDispatchLoop): dispatches one event, waiting
// for one when none is pending. It is not in a header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start) { return std::chrono::duration<double, std::milli> (Clock::now() - start).count(); }

void useScratchFolders (const juce::String& name)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tessivar-editor-bench").getChildFile (name);
    root.deleteRecursively();
    root.createDirectory();
    for (const char* var : { "HOME", "TESSIVAR_USER_ROOT" })
        setenv (var, root.getFullPathName().toRawUTF8(), 1);
    // The generated test artwork and factory presets are only read.
    setenv ("TESSIVAR_MACHINE_ROOT", TESSIVAR_BINARY_DIR "/artwork/test-machine", 1);
    // No request leaves the machine: the server list's fetch fails at once.
    const auto config = ServiceConfig::getFile();
    config.getParentDirectory().createDirectory();
    if (! config.existsAsFile())
        config.replaceWithText ("<service host=\"127.0.0.1:1\"/>\n");
}

/** A user preset file of about `bytes`: unit presets of many models and rack presets. */
void writeUserPresets (size_t bytes)
{
    juce::XmlElement top ("Top");
    auto* equipment = top.createNewChildElement ("Equipment");
    auto* racks = top.createNewChildElement ("RackPresets");
    juce::Random random (7);
    size_t approx = 0;
    for (int i = 0; approx < bytes; ++i)
    {
        auto* model = equipment->createNewChildElement ("Equip");
        model->setAttribute ("name", Equip::models[i % Equip::models.size()] + (i >= Equip::models.size() ? "_" + juce::String (i) : ""));
        for (int p = 0; p < 20 && approx < bytes; ++p)
        {
            auto* preset = model->createNewChildElement ("Preset");
            preset->setAttribute ("name", "Preset " + juce::String (p));
            for (int c = 0; c < 12; ++c)
                preset->setAttribute ("c" + juce::String (c), random.nextFloat());
            approx += 260;
        }
        auto* rack = racks->createNewChildElement ("Rack");
        rack->setAttribute ("name", "Rack " + juce::String (i));
        approx += 40;
    }
    const auto file = Paths::getUserPresetsFile();
    file.getParentDirectory().createDirectory();
    top.writeTo (file);
}

/** Units 1..18: nine UA_1176 pairs (a dual strip each) with two indicators. */
void addUnits (Session& session)
{
    for (int id = 1; id <= 18; ++id)
        SessionTestAccess::addUnit (session, id, Equip::create (id, "UA_1176", "UA_1176_" + juce::String (id), 2, 1));
}

void putInRack (MainProcessor& processor, const std::vector<std::pair<int, int>>& rows)
{
    auto& session = processor.getSession();
    const juce::ScopedLock sl (session.rackLock);
    auto rack = processor.getParameterStore().state.getOrCreateChildWithName (StateKeys::rack, nullptr);
    rack.removeAllChildren (nullptr);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        juce::ValueTree pos ("pos" + juce::String ((int) i));
        pos.setProperty (StateKeys::left, rows[i].first, nullptr);
        pos.setProperty (StateKeys::right, rows[i].second, nullptr);
        rack.appendChild (pos, nullptr);
    }
}

std::vector<std::pair<int, int>> rowsOf (const juce::String& kind)
{
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < 9; ++i)
    {
        if (kind == "single")
            rows.push_back ({ 2 * i + 1, 200 });
        else if (kind == "dual")
            rows.push_back ({ 2 * i + 1, 2 * i + 2 });
    }
    return rows;
}

struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** One case in this fresh process: prints "ms=<open> parse=<bare parse>". */
int openOnce (const juce::String& kind, size_t bytes)
{
    useScratchFolders ("open-" + kind + "-" + juce::String ((juce::int64) bytes));
    writeUserPresets (bytes);
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    double openMs = 0.0, parseMs = 0.0;
    {
        MainProcessor processor (juce::PluginHostType::UnknownHost);
        addUnits (processor.getSession());
        putInRack (processor, rowsOf (kind));

        const auto start = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        openMs = msSince (start);

        const auto parseStart = Clock::now();
        const auto parsed = juce::parseXML (Paths::getUserPresetsFile());
        parseMs = msSince (parseStart);
        if (parsed == nullptr)
            return 1;
        editor.reset();
    }
    juce::Logger::setCurrentLogger (nullptr);
    std::printf ("ms=%.3f parse=%.3f\n", openMs, parseMs);
    return 0;
}

void openTable (const juce::String& self)
{
    std::printf ("window opened in a fresh process (median of 5 processes)\n");
    std::printf ("%-22s %12s %12s %12s\n", "strips, user presets", "open ms", "parse ms", "budget ms");
    for (const char* kind : { "none", "single", "dual" })
    {
        double small = 0.0;
        for (const size_t bytes : { (size_t) 10 * 1024, (size_t) 5 * 1024 * 1024 })
        {
            std::vector<double> open, parse;
            for (int run = 0; run < 5; ++run)
            {
                juce::ChildProcess child;
                if (! child.start (juce::StringArray { self, "--open", kind, juce::String ((juce::int64) bytes) }))
                    continue;
                const auto out = child.readAllProcessOutput();
                child.waitForProcessToFinish (60000);
                const auto line = juce::StringArray::fromLines (out).joinIntoString (" ");
                const auto ms = line.fromFirstOccurrenceOf ("ms=", false, false).getDoubleValue();
                const auto p = line.fromFirstOccurrenceOf ("parse=", false, false).getDoubleValue();
                if (line.contains ("ms="))
                {
                    open.push_back (ms);
                    parse.push_back (p);
                }
            }
            const juce::String k (kind);
            const auto label = (k == "none" ? juce::String ("0") : "9 " + k) + (bytes < 100000 ? ", 10 KB" : ", 5 MB");
            if (bytes < 100000)
            {
                small = median (open);
                std::printf ("%-22s %12.2f %12.2f %12s\n", label.toRawUTF8(), small, median (parse), "");
            }
            else
            {
                const auto budget = small + 1.2 * median (parse);
                std::printf ("%-22s %12.2f %12.2f %12.2f %s\n", label.toRawUTF8(), median (open), median (parse), budget,
                             median (open) <= budget ? "within" : "OVER");
            }
        }
    }
}

double cpuSeconds (clockid_t clock)
{
    timespec ts {};
    clock_gettime (clock, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

double threadCpuSeconds() { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }

/** Runs the message loop for `ms` the way a host's loop runs: waiting for the next event, where
    the framework's timed loop (runDispatchLoopUntil) wakes every millisecond when it has nothing
    to do. A thread posts one empty message at the end, so that the last wait ends with the run. */
void runLikeAHost (int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds (ms);
    std::thread waker ([end] {
        std::this_thread::sleep_until (end);
        juce::MessageManager::callAsync ([] {});
    });
    while (Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
    waker.join();
}

struct Shares
{
    double messageThread = 0.0;  // the message thread's CPU time as a share of one core
    double process = 0.0;        // every thread of the process but the bench's own feeder
    double wakesPerSecond = 0.0; // the message thread's waits that ended
};

/** How often the calling thread has given up the processor and waited (Linux; 0 elsewhere). */
long voluntarySwitches()
{
    const auto status = juce::File ("/proc/thread-self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("voluntary_ctxt_switches:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getLargeIntValue();
}

/** The CPU shares while the message thread runs a host's loop for `ms`; `feederCpu` is the CPU
    time that the bench's own feeder thread has used so far (left out of the process's). */
Shares dispatchShares (int ms, const std::atomic<double>& feederCpu)
{
    const auto switches = voluntarySwitches();
    const auto thread = threadCpuSeconds();
    const auto process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - feederCpu.load();
    const auto start = Clock::now();
    runLikeAHost (ms);
    const auto seconds = msSince (start) / 1000.0;
    return { (threadCpuSeconds() - thread) / seconds,
             (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - feederCpu.load() - process) / seconds,
             (double) (voluntarySwitches() - switches) / seconds };
}

void meterShare (bool insertedOneByOne)
{
    useScratchFolders (insertedOneByOne ? "meters-inserted" : "meters");
    WindowManagerAtoms atoms; // the window opens with or without a window manager on the display
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    {
        MainProcessor processor (juce::PluginHostType::UnknownHost);
        auto& session = processor.getSession();
        addUnits (session);
        putInRack (processor, insertedOneByOne ? std::vector<std::pair<int, int>> {} : rowsOf ("dual"));
        std::atomic<double> feederCpu { 0.0 };
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // settle
        const auto idle = dispatchShares (5000, feederCpu);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        if (auto* main = dynamic_cast<MainEditor*> (editor.get()); insertedOneByOne && main != nullptr)
        {
            for (int id = 1; id <= 9; ++id)
            {
                main->insertEquipment (EquipMenu::unitBase + id, id - 1);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (37);
            }
        }
        SessionTestAccess::setHostPlaying (session, true);

        std::atomic<bool> stop { false };
        std::thread feeder ([&]
        {
            const auto units = session.getEquipList();
            for (int tick = 0; ! stop; ++tick)
            {
                for (int slot = 0; slot < 10; ++slot)
                {
                    const auto level = 0.05f + 0.9f * (float) ((tick * 7 + slot * 3) % 20) / 20.0f;
                    SessionTestAccess::setMeter (session, slot, { level, 1.0f - level, tick % 10 == 0, tick % 15 == 0 });
                }
                for (const auto& [id, unit] : units)
                    for (int i = 0; i < unit->getNumIndicators(); ++i)
                        unit->setIndicator (i, (double) ((tick + id + i) % 40) - 20.0);
                feederCpu = threadCpuSeconds();
                std::this_thread::sleep_for (std::chrono::milliseconds (30));
            }
        });

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // settle
        const auto share = dispatchShares (5000, feederCpu);
        stop = true;
        feeder.join();
        editor.reset();
        std::printf ("message thread, nine %s, meters changing every 30 ms: %.1f %% of one core (target 25 %%)\n",
                     insertedOneByOne ? "units inserted one at a time into the open window" : "dual strips",
                     100.0 * share.messageThread);
        std::printf ("  the dispatch loop alone, no window: %.1f %%; the window's own share: %.1f %% of one core\n",
                     100.0 * idle.messageThread, 100.0 * (share.messageThread - idle.messageThread));
        std::printf ("  the whole process (the feeder left out): %.1f %% with the window, %.1f %% without; the window's "
                     "own share: %.1f %% of one core\n",
                     100.0 * share.process, 100.0 * idle.process, 100.0 * (share.process - idle.process));
        std::printf ("  the message thread woke %.0f times a second with the window, %.0f without\n", share.wakesPerSecond,
                     idle.wakesPerSecond);
    }
    juce::Logger::setCurrentLogger (nullptr);
}

/** The same loop with a plain window of the plug-in window's size on screen and nothing
    changing: what the framework's window costs by itself (its repaint clock runs at the
    display's rate whether anything is painted or not), the floor under the cases above. */
void plainWindowShare()
{
    useScratchFolders ("plain-window");
    WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    {
        struct Plain : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
        };
        std::atomic<double> noFeeder { 0.0 };
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // settle
        const auto idle = dispatchShares (5000, noFeeder);
        Plain plain;
        plain.setOpaque (true);
        plain.setSize (MainEditor::windowWidth, MainEditor::windowHeight);
        plain.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        plain.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // settle
        const auto share = dispatchShares (5000, noFeeder);
        juce::String rate ("no rate");
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (plain.getScreenBounds()))
            if (const auto hz = display->verticalFrequencyHz.value_or (0.0); hz > 0.0)
                rate = juce::String (hz, 0) + " Hz";
        plain.removeFromDesktop();
        std::printf ("a plain window of the same size (%d x %d), nothing changing: the window's own share %.1f %% of "
                     "the message thread, %.1f %% of the whole process\n",
                     plain.getWidth(), plain.getHeight(), 100.0 * (share.messageThread - idle.messageThread), 100.0 * (share.process - idle.process));
        std::printf ("  the message thread woke %.0f times a second with it, %.0f without (the display reports %s; "
                     "the framework repaints at 100 Hz when it reports none)\n",
                     share.wakesPerSecond, idle.wakesPerSecond, rate.toRawUTF8());
    }
    juce::Logger::setCurrentLogger (nullptr);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && juce::String (argv[1]) == "--open")
        return openOnce (argv[2], (size_t) juce::String (argv[3]).getLargeIntValue());

    const bool metersOnly = argc == 2 && juce::String (argv[1]) == "--meters";
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    if (! metersOnly)
        openTable (self);
    if (std::getenv ("DISPLAY") != nullptr && *std::getenv ("DISPLAY") != 0)
    {
        meterShare (false);
        meterShare (true);
        plainWindowShare();
    }
    else
        std::printf ("message thread share: skipped (no DISPLAY; run under Xvfb)\n");
    return 0;
}
