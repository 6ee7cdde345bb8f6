// Panels built and destroyed on the message thread while another thread automates their unit's
// parameters, as a host's audio thread does.
#include "equipment/colour/LTL_SB.h"
#include "helpers/ModelLookup.h"
#include "helpers/OfflineServiceConfig.h"
#include "log/TimestampLogger.h"
#include "panels/EquipComp.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"

#include <gtest/gtest.h>

#include <atomic>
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
} // namespace

TEST (PanelThreadsTest, AutomationNeverCallsIntoAPanelThatIsBuiltOrDestroyed)
{
    tessivar::test::keepWebServiceLocal();
    MainProcessor processor (juce::PluginHostType::UnknownHost);
    const auto& params = processor.getParameterRegistry().getEquipParams ("UA_1176_1");
    ASSERT_FALSE (params.empty());

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };
    std::thread automation ([&] {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        while (! stop)
            for (auto* p : params)
            {
                p->setValueNotifyingHost (value (rng));
                ++changes;
            }
    });

    for (int i = 0; i < 300; ++i)
    {
        auto panel = EquipComp::create<ListeningPanel> (processor.getPanelContext(), Equip::create (11, "UA_1176", "UA_1176_1", 2));
        if (i % 10 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        std::this_thread::yield();
    }
    stop = true;
    automation.join();

    EXPECT_GT (changes.load(), 0);
    EXPECT_GT (calls.load(), 0) << "the panels heard the automation";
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
        juce::Logger::setCurrentLogger (&log); // in place of the Session's own log
        std::vector<juce::RangedAudioParameter*> params;
        for (const char* key : { "LTL_SB_1", "NEVE_33609N_1" })
            for (auto* p : processor.getParameterRegistry().getEquipParams (key))
                params.push_back (p);
        ASSERT_EQ (params.size(), 13u + 24u);

        std::atomic<bool> stop { false };
        std::atomic<int> changes { 0 };
        std::thread automation ([&] {
            std::mt19937 rng (11);
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            while (! stop)
                for (auto* p : params)
                {
                    p->setValueNotifyingHost (value (rng));
                    ++changes;
                }
        });

        for (int i = 0; i < 100; ++i)
        {
            auto ltl = tessivar::test::modelDeclaration ("LTL_SB").createPanel (processor.getPanelContext(), Equip::create (31, "LTL_SB", "LTL_SB_1", 2));
            auto neve = tessivar::test::modelDeclaration ("NEVE_33609N").createPanel (processor.getPanelContext(), Equip::create (32, "NEVE_33609N", "NEVE_33609N_1", 2));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            std::this_thread::yield();
        }
        stop = true;
        automation.join();
        EXPECT_GT (changes.load(), 0);
        juce::Logger::setCurrentLogger (nullptr);
    }
    log.flush();
    EXPECT_TRUE (logFile.loadFileAsString().contains (LTL_SB::changeLogText)) << "the panels logged the automation";
    logFile.deleteFile();
}
