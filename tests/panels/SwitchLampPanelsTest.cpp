// The MAAG_K, MA_MAPA, OVER_3706 and RND_MBC panels' own edge cases, on the units the stand-in
// serves from their fixture file: lamps that follow their switches however the switches change
// (clicks, the host, a linked partner), from construction on and through link modes; MAAG_K's
// discs, opaque until the first refresh; OVER_3706's and RND_MBC's meter encodings read from the
// render; RND_MBC's Silk switch, enabled and uncovered only while Transformer is on.
#include "equipment/dynamics/RND_MBC.h"
#include "helpers/ModelLookup.h"
#include "helpers/PanelTestKit.h"
#include "helpers/RepaintCounter.h"
#include "helpers/UnitsServer.h"
#include "panels/meters/LEDArray.h"
#include "rack/DualTitleComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>
#include <tuple>

using namespace tessivar::test;

namespace
{
constexpr const char* fixture = "switch-lamps.txt";

// The OVER_3706 table's meters, in its order: the Engage lamp, then the two ladders.
enum
{
    overEngageLamp,
    overUpperLadder,
    overLowerLadder
};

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

// MA_MAPA's bands: left Low, LowMid, HiMid, Hi, then right; their switches and lamps.
constexpr int mapaSwitch[] = { 0, 5, 10, 15, 28, 33, 38, 43 };
int boostLamp (int band) { return 2 * band; }
int cutLamp (int band) { return 2 * band + 1; }

std::vector<int> mapaLamps (RenderProbe& probe)
{
    probe.render();
    std::vector<int> lamps;
    for (int m = 0; m < 16; ++m)
        lamps.push_back (lampShown (probe, m));
    return lamps;
}

/** The sixteen lamps with only the given ones lit. */
std::vector<int> onlyLit (std::initializer_list<int> lit)
{
    std::vector<int> lamps (16, 0);
    for (int m : lit)
        lamps[(size_t) m] = 1;
    return lamps;
}

/** The lit lamps of an LED row, by number. */
std::vector<int> litLamps (LEDArray& row)
{
    std::vector<int> lit;
    for (int i = 0; i < row.getNumLeds(); ++i)
        if (row.getLed (i).isOn())
            lit.push_back (i);
    return lit;
}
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
    auto left = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (s.f.context(), s.unit ("MAAG_K_1")));
    auto right = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (s.f.context(), s.unit ("MAAG_K_2")));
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
TEST (SwitchLampPanelsTest, MapaBandLampsFollowTheirSwitchesThroughLinkModes)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);

    // Opened while the right Hi switch stands at 0: its cut lamp is lit at once.
    auto* hiR = s.f.param ("MA_MAPA_1", 43);
    setPlain (hiR, 0.0f);
    {
        auto probe = s.probe (s.unit ("MA_MAPA_1"));
        EXPECT_EQ (mapaLamps (probe), onlyLit ({ cutLamp (7) }));
        probe.render ("ma-mapa-built-hi-r-cut");
    }
    setPlain (hiR, 1.0f);

    auto probe = s.probe (s.unit ("MA_MAPA_1"));
    auto& panel = *probe.engine;
    EXPECT_EQ (mapaLamps (probe), onlyLit ({}));

    // The channel knobs stand where the plate has them: the left pass knobs two pixels right of
    // the left In button, the right ones in line with theirs.
    for (const auto& [id, x, y] : { std::tuple { 21, 393, 81 }, { 22, 393, 155 }, { 23, 393, 211 }, { 25, 473, 81 }, { 26, 471, 155 }, { 27, 471, 211 } })
        EXPECT_EQ (panel.getSlider (id)->getPosition(), juce::Point<int> (x, y)) << id;

    // Three clicks from 1: 2 (boost), 0 (cut), 1 (both dark).
    auto& lowL = *panel.getSlider (mapaSwitch[0]);
    for (const auto& [value, lamps] : { std::pair { 2.0, onlyLit ({ boostLamp (0) }) }, std::pair { 0.0, onlyLit ({ cutLamp (0) }) },
                                        std::pair { 1.0, onlyLit ({}) } })
    {
        click (lowL);
        pumpMessages();
        EXPECT_EQ (lowL.getValue(), value);
        EXPECT_EQ (s.f.plainValue ("MA_MAPA_1", 0), (float) value);
        EXPECT_EQ (mapaLamps (probe), lamps) << value;
    }

    // The host sets the left LowMid switch to 2: that boost lamp alone lights.
    setPlain (s.f.param ("MA_MAPA_1", 5), 2.0f);
    pumpMessages();
    EXPECT_EQ (mapaLamps (probe), onlyLit ({ boostLamp (1) }));
    probe.render ("ma-mapa-lowmid-l-boost");
    setPlain (s.f.param ("MA_MAPA_1", 5), 1.0f);
    pumpMessages();

    // Absolute: the left Low switch to 2 takes the right one along, both boost lamps lit.
    panel.setLink (EquipComp::linkAbsolute);
    pumpMessages();
    lowL.setValue (2.0, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (s.f.plainValue ("MA_MAPA_1", 28), 2.0f);
    EXPECT_EQ (mapaLamps (probe), onlyLit ({ boostLamp (0), boostLamp (4) }));
    probe.render ("ma-mapa-linked-low-boost");

    // None: a click on the right Low switch steps it alone, and its lamps still follow.
    panel.setLink (EquipComp::linkNone);
    pumpMessages();
    click (*panel.getSlider (mapaSwitch[4]));
    pumpMessages();
    EXPECT_EQ (s.f.plainValue ("MA_MAPA_1", 28), 0.0f);
    EXPECT_EQ (s.f.plainValue ("MA_MAPA_1", 0), 2.0f);
    EXPECT_EQ (mapaLamps (probe), onlyLit ({ boostLamp (0), cutLamp (4) }));

    // No other control changes a lamp.
    const auto before = mapaLamps (probe);
    for (int id = 0; id < 48; ++id)
    {
        if (std::find (std::begin (mapaSwitch), std::end (mapaSwitch), id) != std::end (mapaSwitch))
            continue;
        SCOPED_TRACE (id);
        if (auto* slider = panel.getSlider (id))
            slider->setValue (slider->getMaximum(), juce::sendNotificationSync);
        else
            clickButton (*panel.getButton (id));
        pumpMessages (5);
        EXPECT_EQ (mapaLamps (probe), before);
    }
}

//==============================================================================
TEST (SwitchLampPanelsTest, OverEngageLampFollowsOnlyTheEngageSwitch)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto probe = s.probe (s.unit ("OVER_3706_1"));
    auto& panel = *probe.engine;
    probe.render ("over-3706-defaults");
    EXPECT_EQ (lampShown (probe, overEngageLamp), 1);

    clickButton (*panel.getButton (0));
    probe.render ("over-3706-engage-off");
    EXPECT_EQ (lampShown (probe, overEngageLamp), 0);
    EXPECT_EQ (s.f.plainValue ("OVER_3706_1", 0), 0.0f);

    clickButton (*panel.getButton (1));   // Non Linear
    probe.render();
    EXPECT_EQ (lampShown (probe, overEngageLamp), 0);

    for (float v : { 1.0f, 0.0f })
    {
        std::thread automation ([&] { setPlain (s.f.param ("OVER_3706_1", 0), v); });
        automation.join();
        pumpMessages();
        EXPECT_EQ (panel.getButton (0)->getToggleState(), v > 0.5f);
        probe.render();
        EXPECT_EQ (lampShown (probe, overEngageLamp), v > 0.5f ? 1 : 0);
    }
}

TEST (SwitchLampPanelsTest, OverLaddersShowTheirHighestBitFromConstructionAndRepaintEveryRefresh)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    const auto* strip = panelTableOf ("OVER_3706").meters[overUpperLadder].image;
    {
        // Built with mask 3: frame 2 before any refresh.
        auto probe = s.probe (RenderProbe::makeUnit (900, "OVER_3706", "OVER_3706_1", { 3, 0 }));
        probe.render ("over-3706-built-with-3");
        EXPECT_EQ (probe.readMeter (overUpperLadder), codeOf (strip, 2));
        EXPECT_EQ (probe.readMeter (overLowerLadder), codeOf (strip, 0));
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
        EXPECT_EQ (probe.readMeter (overUpperLadder), codeOf (strip, c.frame));
        EXPECT_EQ (probe.readMeter (overLowerLadder), codeOf (strip, 1));
    }
    auto& repaints = RepaintCounter::install (panel.getMeter (overLowerLadder));
    const auto before = repaints.count;
    panel.updateIndicators();
    EXPECT_EQ (repaints.count, before + 1) << "repainted on a refresh that changed nothing";
}

//==============================================================================
TEST (SwitchLampPanelsTest, RndSilkTakesClicksAndShowsOnlyWhileTransformerIsOn)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("RND_MBC_1");
    auto probe = s.probe (unit);
    auto& panel = *probe.engine;
    constexpr int transformer = 6, silk = 8;
    const auto silkImage = panel.getTable().controls[silk].image;
    auto coverShown = [&]
    {
        probe.render();
        return readFrameCode (probe.image, { 492, 75, 36, 24 }) == codeOf ("RND_MBC/button_off.png", 0);
    };

    // Built with Transformer off: Silk disabled and covered.
    probe.render ("rnd-mbc-transformer-off");
    EXPECT_FALSE (panel.getControl (silk).isEnabled());
    EXPECT_TRUE (coverShown());

    // Silk automated meanwhile still moves and is sent.
    UnitsServer::settle();
    const auto sentBefore = probe.received (unit->id, silk).size();
    setPlain (s.f.param ("RND_MBC_1", silk), 2.0f);
    pumpMessages();
    EXPECT_EQ (panel.getSlider (silk)->getValue(), 2.0);
    UnitsServer::settle();
    const auto sent = probe.received (unit->id, silk);
    ASSERT_EQ (sent.size(), sentBefore + 1);
    EXPECT_EQ (ProcessorServer::field (sent.back(), "value"), 2.0);

    // A click on Transformer enables Silk and lifts the cover at the next paint.
    clickButton (*panel.getButton (transformer));
    EXPECT_TRUE (panel.getControl (silk).isEnabled());
    EXPECT_FALSE (coverShown());
    probe.render ("rnd-mbc-transformer-on");
    EXPECT_EQ (probe.readControl (silk), codeOf (silkImage, 2));

    // The host turns it off and on again from its own thread.
    for (float v : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (v);
        std::thread automation ([&] { setPlain (s.f.param ("RND_MBC_1", transformer), v); });
        automation.join();
        pumpMessages();
        EXPECT_EQ (panel.getControl (silk).isEnabled(), v > 0.5f);
        EXPECT_EQ (coverShown(), v < 0.5f);
    }
}

TEST (SwitchLampPanelsTest, RndLaddersShowTheBitsOfTheirMagnitudesAndMetersTheirHighestBit)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto probe = s.probe (RenderProbe::makeUnit (900, "RND_MBC", "RND_MBC_1", { 0, 0, 0, 0 }));
    auto& panel = *probe.engine;
    auto& left = dynamic_cast<LEDArray&> (panel.getMeter (RND_MBC::leftLadder));
    auto& right = dynamic_cast<LEDArray&> (panel.getMeter (RND_MBC::rightLadder));
    ASSERT_EQ (left.getNumLeds(), 22);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (left.getLed (i).getX(), i * 277 / 22) << i;

    std::vector<int> all (22);
    std::iota (all.begin(), all.end(), 0);
    struct LadderCase { double value; std::vector<int> lit; };
    const LadderCase ladders[] = { { 4194303, all }, { 5, { 0, 2 } }, { 1048576, { 20 } }, { -5, { 0, 2 } },
                                   { 3.99, { 0, 1 } }, { 1e12, {} } };
    for (const auto& c : ladders)
    {
        SCOPED_TRACE (c.value);
        probe.setIndicators ({ c.value, 0, c.value, 0 });
        panel.updateIndicators();
        probe.render (c.value == 5 ? "rnd-mbc-ladders-5" : "");
        EXPECT_EQ (litLamps (left), c.lit);
        EXPECT_EQ (litLamps (right), c.lit);
    }

    const auto* strip = panel.getTable().meters[RND_MBC::leftMeter].image;
    struct MeterCase { double value; int frame; };
    for (const auto& c : { MeterCase { 1, 1 }, MeterCase { 6, 3 }, MeterCase { 128, 8 }, MeterCase { 256, 0 },
                           MeterCase { 257, 1 }, MeterCase { -1, 8 } })
    {
        SCOPED_TRACE (c.value);
        probe.setIndicators ({ 0, c.value, 0, c.value });
        panel.updateIndicators();
        probe.render();
        EXPECT_EQ (probe.readMeter (RND_MBC::leftMeter), codeOf (strip, c.frame));
        EXPECT_EQ (probe.readMeter (RND_MBC::rightMeter), codeOf (strip, c.frame));
    }

    // Repainted only on change.
    auto& repaints = RepaintCounter::install (panel.getMeter (RND_MBC::leftMeter));
    auto& lampRepaints = RepaintCounter::install (left.getLed (0));
    const auto before = repaints.count + lampRepaints.count;
    panel.updateIndicators();
    EXPECT_EQ (repaints.count + lampRepaints.count, before);

    // A unit with two values: the right ladder stays dark and the right meter at frame 0.
    auto two = s.probe (RenderProbe::makeUnit (901, "RND_MBC", "RND_MBC_1", { 4194303, 128 }));
    two.engine->updateIndicators();
    two.render ("rnd-mbc-two-values");
    EXPECT_EQ (litLamps (dynamic_cast<LEDArray&> (two.engine->getMeter (RND_MBC::leftLadder))), all);
    EXPECT_TRUE (litLamps (dynamic_cast<LEDArray&> (two.engine->getMeter (RND_MBC::rightLadder))).empty());
    EXPECT_EQ (two.readMeter (RND_MBC::leftMeter), codeOf (strip, 8));
    EXPECT_EQ (two.readMeter (RND_MBC::rightMeter), codeOf (strip, 0));
}
