// The MAAG_K and OVER_3706 panels' own edge cases, on the units the stand-in serves from their
// fixture file: lamps that follow their switches however the switches change (clicks, the host,
// a linked partner), from construction on; MAAG_K's discs, opaque until the first refresh;
// OVER_3706's ladders read from the render.
#include "equipment/n_to_r/OVER_3706.h"
#include "helpers/PanelTestKit.h"
#include "helpers/RepaintCounter.h"
#include "helpers/UnitsServer.h"
#include "panels/rack/DualTitleComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace tessivar::test;

namespace
{
constexpr const char* fixture = "switch-lamps.txt";

void setPlain (juce::RangedAudioParameter* p, float v) { p->setValueNotifyingHost (p->convertTo0to1 (v)); }

/** The lamp a meter row shows in the render: 1 lit, 0 dark, -1 unreadable. */
int lampShown (RenderProbe& probe, int meter)
{
    const auto code = probe.readMeter (meter);
    return code ? code->frame : -1;
}

/** A click as the user makes it: the button toggles on the message loop. */
void clickButton (juce::Button& b)
{
    b.triggerClick();
    pumpMessages();
}

// MAAG_K's lamps by the plate's numbering (1 to 14) and its discs by indicator index.
int maagLamp (int number) { return number - 1; }
int maagDisc (int index) { return 14 + index; }

} // namespace

//==============================================================================
TEST (SwitchLampPanelsTest, MaagLampsFollowTheirSwitchesFromConstructionOn)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);

    // Built while the second unit's LMF Q is on: lamp 10 lit and lamp 9 dark from the start.
    setPlain (s.f.param ("MAAG_K_2", 14), 1.0f);
    {
        auto probe = s.probe (s.unit ("MAAG_K_2"));
        probe.render ("maag-k-2-built-lmf-q-on");
        EXPECT_EQ (lampShown (probe, maagLamp (10)), 1);
        EXPECT_EQ (lampShown (probe, maagLamp (9)), 0);
    }

    auto unit = s.unit ("MAAG_K_1");
    auto probe = s.probe (unit);
    auto& panel = *probe.engine;
    probe.render ("maag-k-defaults");
    struct Pair { int control, litWhileOn, litWhileOff; };
    for (const auto& p : { Pair { 8, 5, 4 }, Pair { 14, 10, 9 } })   // FB FF, LMF Q
    {
        SCOPED_TRACE (p.control);
        for (bool on : { true, false })
        {
            clickButton (*panel.getButton (p.control));
            EXPECT_EQ (s.f.plainValue ("MAAG_K_1", p.control), on ? 1.0f : 0.0f);
            probe.render (on && p.control == 8 ? "maag-k-fb-ff-on" : "");
            EXPECT_EQ (lampShown (probe, maagLamp (p.litWhileOn)), on ? 1 : 0);
            EXPECT_EQ (lampShown (probe, maagLamp (p.litWhileOff)), on ? 0 : 1);
        }
    }

    // The host turns Engage on from its own thread: switch and lamp 14 follow on the message loop.
    std::thread automation ([&] { setPlain (s.f.param ("MAAG_K_1", 20), 1.0f); });
    automation.join();
    pumpMessages();
    EXPECT_TRUE (panel.getButton (20)->getToggleState());
    probe.render ("maag-k-engaged");
    EXPECT_EQ (lampShown (probe, maagLamp (14)), 1);
    for (int never : { 1, 2, 3, 7, 12 })
        EXPECT_EQ (lampShown (probe, maagLamp (never)), 0) << never;
}

TEST (SwitchLampPanelsTest, MaagDiscsAreOpaqueUntilTheFirstRefreshThenShowTheirValues)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    struct Case
    {
        const char* name;
        std::vector<double> values;
        std::vector<int> alphas;   // discs by indicator index, after a refresh
    };
    const Case cases[] = {
        { "five values", { 0.5, 1.0, 0.0, 0.2, 1.0 }, { 127, 255, 0, 51, 255 } },
        { "three values: discs 3 and 4 vanish", { 0.5, 1.0, 0.0 }, { 127, 255, 0, 0, 0 } },
        { "no values: never refreshed", {}, { 255, 255, 255, 255, 255 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto probe = s.probe (RenderProbe::makeUnit (900, "MAAG_K", "MAAG_K_1", c.values));
        auto& panel = *probe.engine;
        auto alphas = [&]
        {
            std::vector<int> shown;
            for (int d = 0; d < 5; ++d)
            {
                auto& disc = panel.getMeter (maagDisc (d));
                const auto centre = disc.getLocalBounds().getCentre();
                shown.push_back (snapshot (disc).getPixelAt (centre.x, centre.y).getAlpha());
                EXPECT_EQ (panel.getMeterState (maagDisc (d)), shown.back()) << "disc " << d;
            }
            return shown;
        };
        EXPECT_EQ (alphas(), (std::vector<int> { 255, 255, 255, 255, 255 }));
        EXPECT_EQ (panel.isTimerRunning (1), ! c.values.empty());
        if (! c.values.empty())
            panel.updateIndicators();
        else
            pumpMessages (100);
        EXPECT_EQ (alphas(), c.alphas);
        probe.render (c.values.size() == 5 ? "maag-k-discs" : "");

        // Stacked in the order of indices 0, 1, 4, 2, 3.
        std::vector<int> stacking;
        for (int d : { 0, 1, 4, 2, 3 })
            stacking.push_back (panel.getIndexOfChildComponent (&panel.getMeter (maagDisc (d))));
        EXPECT_TRUE (std::is_sorted (stacking.begin(), stacking.end()));
    }
}

TEST (SwitchLampPanelsTest, MaagDualStripLinkedAbsoluteMovesTheRightSwitchAndItsLamps)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto left = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (&s.f.session(), s.unit ("MAAG_K_1")));
    auto right = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (&s.f.session(), s.unit ("MAAG_K_2")));
    auto& l = dynamic_cast<ModelPanel&> (*left);
    auto& r = dynamic_cast<ModelPanel&> (*right);
    DualTitleComp bar (0, &s.f.session(), left, right);
    bar.setSize (1200, 300);
    EXPECT_EQ (bar.linkedSliders.size(), 14u);
    EXPECT_EQ (bar.linkedButtons.size(), 7u);
    bar.linkSelector.setSelectedId (EquipComp::linkAbsolute, juce::sendNotificationSync);
    pumpMessages();

    for (bool on : { true, false })
    {
        SCOPED_TRACE (on);
        clickButton (*l.getButton (8));   // FB FF
        EXPECT_EQ (r.getButton (8)->getToggleState(), on);
        EXPECT_EQ (s.f.plainValue ("MAAG_K_2", 8), on ? 1.0f : 0.0f);
        EXPECT_EQ (r.getMeterState (maagLamp (5)), on ? 1 : 0);
        EXPECT_EQ (r.getMeterState (maagLamp (4)), on ? 0 : 1);
    }
    clickButton (*l.getButton (8));
    RenderProbe rightProbe (s.f, s.unit ("MAAG_K_2"), right);
    rightProbe.render ("maag-k-dual-right-follows");
    EXPECT_EQ (lampShown (rightProbe, maagLamp (5)), 1);
}

//==============================================================================
TEST (SwitchLampPanelsTest, OverEngageLampFollowsOnlyTheEngageSwitch)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto probe = s.probe (s.unit ("OVER_3706_1"));
    auto& panel = *probe.engine;
    probe.render ("over-3706-defaults");
    EXPECT_EQ (lampShown (probe, OVER_3706::engageLamp), 1);

    clickButton (*panel.getButton (0));
    probe.render ("over-3706-engage-off");
    EXPECT_EQ (lampShown (probe, OVER_3706::engageLamp), 0);
    EXPECT_EQ (s.f.plainValue ("OVER_3706_1", 0), 0.0f);

    clickButton (*panel.getButton (1));   // Non Linear
    probe.render();
    EXPECT_EQ (lampShown (probe, OVER_3706::engageLamp), 0);

    for (float v : { 1.0f, 0.0f })
    {
        std::thread automation ([&] { setPlain (s.f.param ("OVER_3706_1", 0), v); });
        automation.join();
        pumpMessages();
        EXPECT_EQ (panel.getButton (0)->getToggleState(), v > 0.5f);
        probe.render();
        EXPECT_EQ (lampShown (probe, OVER_3706::engageLamp), v > 0.5f ? 1 : 0);
    }
}

TEST (SwitchLampPanelsTest, OverLaddersShowTheirHighestBitFromConstructionAndRepaintEveryRefresh)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    const auto* strip = OVER_3706::table().meters[OVER_3706::upperLadder].image;
    {
        // Built with mask 3: frame 2 before any refresh.
        auto probe = s.probe (RenderProbe::makeUnit (900, "OVER_3706", "OVER_3706_1", { 3, 0 }));
        probe.render ("over-3706-built-with-3");
        EXPECT_EQ (probe.readMeter (OVER_3706::upperLadder), codeOf (strip, 2));
        EXPECT_EQ (probe.readMeter (OVER_3706::lowerLadder), codeOf (strip, 0));
    }

    auto probe = s.probe (RenderProbe::makeUnit (900, "OVER_3706", "OVER_3706_1", { 0, 0 }));
    auto& panel = *probe.engine;
    struct Case { double value; int frame; };
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 5, 3 }, { 128, 8 }, { 255, 8 }, { 256, 0 }, { 257, 1 },
                           { 2.9, 2 }, { -1, 8 }, { 18446744073709551616.0, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        probe.setIndicators ({ c.value, 1 });
        panel.updateIndicators();
        probe.render (c.value == 5 ? "over-3706-ladder-5" : "");
        EXPECT_EQ (probe.readMeter (OVER_3706::upperLadder), codeOf (strip, c.frame));
        EXPECT_EQ (probe.readMeter (OVER_3706::lowerLadder), codeOf (strip, 1));
    }
    auto& repaints = RepaintCounter::install (panel.getMeter (OVER_3706::lowerLadder));
    const auto before = repaints.count;
    panel.updateIndicators();
    EXPECT_EQ (repaints.count, before + 1) << "repainted on a refresh that changed nothing";
}
