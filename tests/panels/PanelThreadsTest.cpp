// Panels built and destroyed on the message thread while another thread automates their unit's
// parameters, as a host's audio thread does.
#include "helpers/OfflineServiceConfig.h"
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

    ListeningPanel (Session* s, std::shared_ptr<Equip> e) : EquipComp (s, std::move (e), "NONE/none.png"), heard (16, 0) {}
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
        auto panel = EquipComp::create<ListeningPanel> (&processor.getSession(), Equip::create (11, "UA_1176", "UA_1176_1", 2));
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
