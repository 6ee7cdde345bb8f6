// The panels with film-strip level meters, read back from their renders: each meter's frame for
// its indicator values from construction on, no refresh without values, the UA_1176's radio
// groups settled when a panel opens and kept while it lives, SPL_VIT's controls reaching the
// server alone, and STR_1660's own pairs in the three link modes set on its title bar.
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "rack/SingleTitleComp.h"
#include "rack/TitleComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace tessivar::test;

namespace
{
void settle (int ms = 350) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

/** Lets the control keeper's 100-ms flush run on the message loop and reach the stand-in. */
void flush()
{
    pumpMessages (250);
    settle (150);
}

std::vector<std::string> levelUnits()
{
    return { "--units", std::string (TESSIVAR_SOURCE_DIR) + "/tests/panels/units/level-meters.txt" };
}

/** The control ids and values of a unit's records from `since` on, in order. */
std::vector<std::pair<int, double>> sentSince (RenderProbe& probe, int equipId, size_t since)
{
    std::vector<std::pair<int, double>> sent;
    const auto lines = probe.received (equipId);
    for (size_t i = since; i < lines.size(); ++i)
        sent.push_back ({ (int) ProcessorServer::field (lines[i], "ctrl_id"), ProcessorServer::field (lines[i], "value") });
    return sent;
}

using Sent = std::vector<std::pair<int, double>>;

struct LevelMeterModelsTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (installTestArtwork()); }

    /** A factory-built panel of a unit with these indicator values, placed on its plate. */
    std::unique_ptr<RenderProbe> build (const char* model, const char* key, const std::vector<double>& values,
                                        int equipId = 200)
    {
        auto unit = RenderProbe::makeUnit (equipId, model, key, values);
        return std::make_unique<RenderProbe> (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit)));
    }

    /** The control (member) index bound to the parameter of this name. */
    static int controlNamed (ModelPanel& panel, const juce::String& name)
    {
        const auto& controls = panel.getTable().controls;
        const auto& params = panel.getUnitParams();
        for (size_t i = 0; i < controls.size(); ++i)
            if (params[(size_t) controls[i].controlId]->getName (64) == name)
                return (int) i;
        ADD_FAILURE() << "no control for " << name;
        return 0;
    }

    std::unique_ptr<ProcessorServer> server;
    ProcessorServer& f = *(server = std::make_unique<ProcessorServer> (levelUnits()));
};
} // namespace

TEST_F (LevelMeterModelsTest, MetersShowTheirFramesFromConstructionOnAndStayDarkWithoutValues)
{
    struct Case
    {
        const char* model;
        std::vector<double> values;
        std::vector<int> frames;   // per meter
    };
    const Case cases[] = {
        { "UA_1176", { 0.5 }, { 45 } },
        { "UA_1176", { 0.2 }, { 18 } },
        { "UA_1176", { 1.3 }, { 89 } },
        { "UA_1176", { -0.1 }, { 0 } },
        { "UA_LA2A", { 0.5 }, { 90 } },
        { "UA_LA2A", { 1.7 }, { 179 } },
        { "SPL_VIT", { 0.5, 0 }, { 90, 0 } },
        { "SPL_VIT", { 1.0, 0.5 }, { 179, 90 } },
        { "SPL_VIT", { 0.5 }, { 90, 0 } },   // one value drives meter 0 only
        { "TT_CL1B", { 0.25 }, { 22 } },
        { "TT_CL1B", { 0.5 }, { 45 } },
        { "SSL_GCOMP", { 0.5 }, { 45 } },
        { "SM_C2", { 0.5, 1.0 }, { 45, 89 } },
        { "SM_C2", { -0.2, 3.0 }, { 0, 89 } },
        { "SM_C2", { 1.0 }, { 89, 0 } },
        { "STR_1660", { 0.5, 1.0 }, { 45, 89 } },
        { "STR_1660", { -0.2, 3.0 }, { 0, 89 } },
        { "STR_1660", { 0.5 }, { 45, 0 } },
        // No values: no refresh ever, frame 0.
        { "UA_1176", {}, { 0 } },
        { "UA_LA2A", {}, { 0 } },
        { "SM_C2", {}, { 0, 0 } },
        { "SPL_VIT", {}, { 0, 0 } },
        { "SSL_GCOMP", {}, { 0 } },
        { "STR_1660", {}, { 0, 0 } },
        { "TT_CL1B", {}, { 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " " + ::testing::PrintToString (c.values));
        auto probe = build (c.model, (juce::String (c.model) + "_1").toRawUTF8(), c.values);
        auto& panel = *probe->engine;
        const auto& meters = panel.getTable().meters;
        ASSERT_EQ (meters.size(), c.frames.size());
        EXPECT_EQ (panel.isTimerRunning (EquipComp::indicatorTimerId), ! c.values.empty());

        // The first frame is set when built, and the refresh keeps it.
        for (bool refreshed : { false, true })
        {
            if (refreshed)
                panel.updateIndicators();
            probe->render (refreshed && ! c.values.empty() && c.values[0] == 0.5
                               ? juce::String ("level-") + c.model + "-mid" : juce::String());
            for (size_t m = 0; m < meters.size(); ++m)
                EXPECT_EQ (probe->readMeter ((int) m), codeOf (meters[m].image, c.frames[m])) << "meter " << m;
        }
    }
}

TEST_F (LevelMeterModelsTest, EqualiserWithValuesRefreshesAndChangesNothing)
{
    auto probe = build ("WA_EQPWA", "WA_EQPWA_1", { 0.5, 1.0 });
    auto& panel = *probe->engine;
    EXPECT_TRUE (panel.getTable().meters.empty());
    EXPECT_TRUE (panel.isTimerRunning (EquipComp::indicatorTimerId));
    const auto first = probe->render();
    pumpMessages (100);
    probe->setIndicators ({ 0.0, 0.25 });
    pumpMessages (100);
    const auto second = probe->render();
    bool same = true;
    for (int y = 0; y < first.getHeight() && same; ++y)
        for (int x = 0; x < first.getWidth() && same; ++x)
            same = first.getPixelAt (x, y) == second.getPixelAt (x, y);
    EXPECT_TRUE (same);
}

//==============================================================================
TEST_F (LevelMeterModelsTest, CompressorOpenedWithTwoSwitchesOfAGroupOnKeepsTheLastAndSendsTheOthersOff)
{
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { 51, 51 } });
    // Ratio 8 is on by default and Meter GR too; automation turned Ratio 20, Ratio 4 and
    // Meter Off on while no panel was open (the unit follows them without a panel).
    for (int id : { 4, 7, 11 })
        f.param ("UA_1176_1", id)->setValueNotifyingHost (1.0f);
    flush();
    auto unit = RenderProbe::makeUnit (51, "UA_1176", "UA_1176_1", { 0.0 });
    const auto since = f.controlRecords (51).size();
    auto probe = std::make_unique<RenderProbe> (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit)));
    auto& panel = *probe->engine;
    flush();

    const std::vector<float> expected { 0, 0, 0, 1, 0, 0, 0, 1 };   // ids 4 to 11
    for (int id = 4; id <= 11; ++id)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (f.plainValue ("UA_1176_1", id), expected[(size_t) id - 4]);
        EXPECT_EQ (panel.getButton (id)->getToggleState(), expected[(size_t) id - 4] == 1.0f);
    }
    // The switches the opening turned off go out as 0, and the server's last word on each
    // switch is what the panel shows; Ratio 4 and Meter Off are never sent off.
    const auto sent = sentSince (*probe, 51, since);
    for (int id = 4; id <= 11; ++id)
    {
        SCOPED_TRACE (id);
        const auto last = std::find_if (sent.rbegin(), sent.rend(), [id] (const auto& s) { return s.first == id; });
        if (id == 4 || id == 6 || id == 8)
        {
            ASSERT_NE (last, sent.rend());
        }
        if (last != sent.rend())
        {
            EXPECT_EQ (last->second, (double) expected[(size_t) id - 4]);
        }
    }
    for (const auto& [id, value] : sent)
        EXPECT_FALSE ((id == 7 || id == 11) && value == 0.0) << id;
    probe->render ("ua1176-settled-groups");
}

TEST_F (LevelMeterModelsTest, CompressorRadioGroupsHoldWhileThePanelLives)
{
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { 51, 51 } });
    auto probe = build ("UA_1176", "UA_1176_1", { 0.0 }, 51);
    auto& panel = *probe->engine;
    flush();
    const auto before = probe->received (51).size();

    // Ratio 12 while Ratio 8 is on: both go out once, 100 ms later.
    panel.getButton (5)->triggerClick();
    pumpMessages (30);
    EXPECT_TRUE (sentSince (*probe, 51, before).empty()) << "not before 100 ms";
    flush();
    auto sent = sentSince (*probe, 51, before);
    std::sort (sent.begin(), sent.end());
    EXPECT_EQ (sent, (Sent { { 5, 1.0 }, { 6, 0.0 } }));

    // Meter Off while it is on: nothing.
    panel.getButton (11)->triggerClick();
    flush();
    const auto afterFirstOff = probe->received (51).size();
    panel.getButton (11)->triggerClick();
    flush();
    EXPECT_TRUE (panel.getButton (11)->getToggleState());
    EXPECT_EQ (probe->received (51).size(), afterFirstOff);

    // Meter 4dB set from another thread turns the one that was on off.
    panel.getButton (8)->triggerClick();
    pumpMessages();
    ASSERT_EQ (f.plainValue ("UA_1176_1", 8), 1.0f);
    std::thread automation ([&] { ProcessorServer::automate (f.param ("UA_1176_1", 10), 1.0f); });
    automation.join();
    pumpMessages (50);
    EXPECT_EQ (f.plainValue ("UA_1176_1", 10), 1.0f);
    EXPECT_EQ (f.plainValue ("UA_1176_1", 8), 0.0f);
    EXPECT_FALSE (panel.getButton (8)->getToggleState());
    EXPECT_TRUE (panel.getButton (10)->getToggleState());
}

//==============================================================================
TEST_F (LevelMeterModelsTest, VitalizerSendsEachControlAloneAndNeverLinksItsAttenuators)
{
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { 56, 56 } });
    auto probe = build ("SPL_VIT", "SPL_VIT_1", { 0.0, 0.0 }, 56);
    auto& panel = *probe->engine;
    flush();

    const auto since = probe->received (56).size();
    panel.getButton (controlNamed (panel, "SPL_VIT_1: Limit/Atten Right"))->triggerClick();
    panel.getSlider (controlNamed (panel, "SPL_VIT_1: Drive"))->setValue (0.25, juce::sendNotificationSync);
    flush();
    auto sent = sentSince (*probe, 56, since);
    std::sort (sent.begin(), sent.end());
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].first, 0);
    EXPECT_FLOAT_EQ ((float) sent[0].second, 0.25f);
    EXPECT_EQ (sent[1], (std::pair<int, double> { 14, 1.0 }));

    panel.setLink (EquipComp::linkAbsolute);
    auto* right = panel.getSlider (controlNamed (panel, "SPL_VIT_1: Atten Right"));
    const auto rightBefore = right->getValue();
    panel.getSlider (controlNamed (panel, "SPL_VIT_1: Atten Left"))->setValue (0.9, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (right->getValue(), rightBefore);
    EXPECT_EQ (f.plainValue ("SPL_VIT_1", 13), 0.5f);
}

TEST_F (LevelMeterModelsTest, StereoCompressorPairsFollowEachOtherInTheLinkModes)
{
    auto probe = build ("STR_1660", "STR_1660_1", { 0.0, 0.0 });
    auto& panel = *probe->engine;
    // Linked the way a user links it: through the slot's link selector on the unit's title bar.
    SingleTitleComp bar (0, &f.session(), probe->panel);
    auto setLink = [&] (int mode) { bar.linkSelector.setSelectedId (mode, juce::sendNotificationSync); };
    ASSERT_TRUE (bar.linkSelector.isVisible());
    auto* sensLeft = panel.getSlider (controlNamed (panel, "STR_1660_1: Sensitivity Left"));
    auto* sensRight = panel.getSlider (controlNamed (panel, "STR_1660_1: Sensitivity Right"));
    auto* ratioLeft = panel.getSlider (controlNamed (panel, "STR_1660_1: Ratio Left"));
    auto* ratioRight = panel.getSlider (controlNamed (panel, "STR_1660_1: Ratio Right"));
    EXPECT_TRUE (panel.getLinkableSliders().empty());
    EXPECT_TRUE (panel.getLinkableButtons().empty());

    // None: independent.
    sensLeft->setValue (0.7, juce::sendNotificationSync);
    ratioRight->setValue (5, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_NEAR (sensRight->getValue(), 0.2, 1e-6);
    EXPECT_DOUBLE_EQ (ratioLeft->getValue(), 2);

    // Relative: each pair keeps the difference it had when linked.
    setLink (EquipComp::linkRelative);
    pumpMessages();
    EXPECT_NEAR (sensRight->getValue(), 0.2, 1e-6);
    sensLeft->setValue (0.8, juce::sendNotificationSync);
    ratioRight->setValue (7, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_NEAR (sensRight->getValue(), 0.3, 1e-6);
    EXPECT_DOUBLE_EQ (ratioLeft->getValue(), 4);

    // Absolute: the second takes the first's value at once, and either moves the other.
    setLink (EquipComp::linkAbsolute);
    pumpMessages();
    EXPECT_NEAR (sensRight->getValue(), 0.8, 1e-6);
    sensLeft->setValue (0.4, juce::sendNotificationSync);
    ratioRight->setValue (9, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_NEAR (sensRight->getValue(), 0.4, 1e-6);
    EXPECT_DOUBLE_EQ (ratioLeft->getValue(), 9);
    EXPECT_NEAR (f.plainValue ("STR_1660_1", 9), 0.4f, 1e-6);
    EXPECT_EQ (f.plainValue ("STR_1660_1", 4), 9.0f);

    // None again: independent.
    setLink (EquipComp::linkNone);
    sensLeft->setValue (0.1, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_NEAR (sensRight->getValue(), 0.4, 1e-6);
}
