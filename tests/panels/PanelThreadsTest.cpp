// Panels built and destroyed on the message thread while another thread automates their unit's
// parameters, as a host's audio thread does: every parameter once per block, one block after
// another at the pace of a small host buffer. Panels come and go until they have heard the
// automation, however busy the machine keeps either thread.
#include "equipment/colour/LTL_SB.h"
#include "helpers/ModelLookup.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/SlowBuild.h"
#include "log/TimestampLogger.h"
#include "panels/EquipComp.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace
{
std::atomic<int> callsIntoGoingPanels { 0 }, calls { 0 };

/** A model that acts on its own parameters and keeps state of its own. Its destructor runs
    first, so a notification that arrives after it has begun finds the mark cleared. */
struct ListeningPanel : EquipComp
{
    static constexpr int liveMark = 0x5afe;

    ListeningPanel (const PanelContext& c, std::shared_ptr<Equip> e) : EquipComp (c, std::move (e), "NONE/none.png"), heard (16, 0) {}
    ~ListeningPanel() override { mark = 0; }

    void parameterChanged (const juce::String&, float value) override
    {
        if (mark.load() != liveMark)
            ++callsIntoGoingPanels;
        ++calls;
        ++heard[(size_t) (value * 15.0f)];
    }

    std::atomic<int> mark { liveMark };
    std::vector<int> heard;
};

/** A host's automation of the parameters on a thread of its own: each block of 64 samples at
    48 kHz sets every parameter once to a random value, then waits for the next block's time. A
    block that comes late is not made up for: the next one follows a block's time after it. */
class HostAutomation
{
public:
    HostAutomation (std::vector<juce::RangedAudioParameter*> parameters, unsigned seed)
        : params (std::move (parameters)), thread ([this, seed] { run (seed); })
    {
    }

    ~HostAutomation() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> changes { 0 };

private:
    void run (unsigned seed)
    {
        const auto block = std::chrono::microseconds (64 * 1000000 / 48000);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        auto next = std::chrono::steady_clock::now();
        while (running)
        {
            for (auto* p : params)
            {
                p->setValueNotifyingHost (value (rng));
                ++changes;
            }
            next = std::max (next + block, std::chrono::steady_clock::now());
            std::this_thread::sleep_until (next);
        }
    }

    const std::vector<juce::RangedAudioParameter*> params;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** Runs round(i), which builds panels and destroys them again, at least `rounds` times and
    then until heard() holds; false when it still does not hold after a minute, scaled by the
    machine's slowness. */
bool panelsComeAndGo (int rounds, const std::function<void (int)>& round, const std::function<bool()>& heard)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (tessivar::test::scaledMs (60000));
    for (int i = 0; i < rounds || ! heard(); ++i)
    {
        if (i >= rounds && std::chrono::steady_clock::now() > deadline)
            return false;
        round (i);
        std::this_thread::yield();
    }
    return true;
}

/** Counts the lines of a model's change log on their way to the log. */
struct CountingLogger : juce::Logger
{
    explicit CountingLogger (TimestampLogger& target) : out (target) {}

    void logMessage (const juce::String& message) override
    {
        if (message.startsWith (LTL_SB::changeLogText))
            ++changeLines;
        out.logMessage (message);
    }

    TimestampLogger& out;
    std::atomic<int> changeLines { 0 };
};
} // namespace

TEST (PanelThreadsTest, AutomationNeverCallsIntoAPanelThatIsBuiltOrDestroyed)
{
    tessivar::test::keepWebServiceLocal();
    MainProcessor processor (juce::PluginHostType::UnknownHost);
    const auto& params = processor.getParameterRegistry().getEquipParams ("UA_1176_1");
    ASSERT_FALSE (params.empty());

    HostAutomation automation (params, 7);
    const bool heard = panelsComeAndGo (
        300,
        [&] (int i) {
            auto panel = EquipComp::create<ListeningPanel> (processor.getPanelContext(), Equip::create (11, "UA_1176", "UA_1176_1", 2));
            if (i % 10 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        },
        [&] { return calls.load() > 0; });
    automation.stop();

    EXPECT_GT (automation.changes.load(), 0);
    EXPECT_TRUE (heard) << "the panels heard the automation";
    EXPECT_EQ (callsIntoGoingPanels.load(), 0);
}

// The two models that act on their own parameters: LTL_SB logs every change on the changing
// thread and both light lamps from them, while their panels come and go on the message thread.
TEST (PanelThreadsTest, AutomationOfModelsThatHearTheirParametersWhilePanelsComeAndGo)
{
    tessivar::test::keepWebServiceLocal();
    const auto logFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("tessivar-panel-threads-" + juce::String (juce::Random().nextInt64()) + ".txt");
    TimestampLogger log;
    ASSERT_TRUE (log.setLogFile (logFile.getFullPathName()));
    {
        MainProcessor processor (juce::PluginHostType::UnknownHost);
        std::vector<juce::RangedAudioParameter*> params;
        for (const char* key : { "LTL_SB_1", "NEVE_33609N_1" })
            for (auto* p : processor.getParameterRegistry().getEquipParams (key))
                params.push_back (p);
        ASSERT_EQ (params.size(), 13u + 24u);

        CountingLogger counting (log);
        juce::Logger::setCurrentLogger (&counting); // in place of the Session's own log
        HostAutomation automation (params, 11);
        const bool heard = panelsComeAndGo (
            100,
            [&] (int) {
                auto ltl = tessivar::test::modelDeclaration ("LTL_SB").createPanel (processor.getPanelContext(),
                                                                                    Equip::create (31, "LTL_SB", "LTL_SB_1", 2));
                auto neve = tessivar::test::modelDeclaration ("NEVE_33609N")
                                .createPanel (processor.getPanelContext(), Equip::create (32, "NEVE_33609N", "NEVE_33609N_1", 2));
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            },
            [&] { return counting.changeLines.load() > 0; });
        automation.stop();
        EXPECT_GT (automation.changes.load(), 0);
        EXPECT_TRUE (heard) << "the panels heard the automation";
        juce::Logger::setCurrentLogger (nullptr);
    }
    log.flush();
    EXPECT_TRUE (logFile.loadFileAsString().contains (LTL_SB::changeLogText)) << "the panels logged the automation";
    logFile.deleteFile();
}
