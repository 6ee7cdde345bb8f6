// The models a rack holds twice as a dual-mono pair: their level meters read back from the
// render from construction on, the equalisers that indicator values leave alone, a pair of each
// model in a dual title bar linked control by control in the slot's three modes (the units' own
// Link switches staying controls of the units, the meters never following), and one unit alone
// in a slot, which offers no link selector and moves nothing when another control moves.
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "panels/frames/MeterMath.h"
#include "rack/DualTitleComp.h"
#include "rack/SingleTitleComp.h"
#include "params/PanelParams.h"

#include <gtest/gtest.h>

#include <map>

using namespace tessivar::test;

namespace
{
const char* const pairModels[] = { "CHAND_LTD2", "HD_BG2", "NEVE_1057", "NEVE_1064", "NEVE_1058", "NEVE_2057", "PU_EQP1A" };

struct DualMonoModelsTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (installTestArtwork()); }

    /** A mono unit record of a pair's side, as the stand-in describes it. */
    static std::shared_ptr<Equip> unit (const juce::String& model, int side, const std::vector<double>& values = {})
    {
        auto e = Equip::create (400 + side, model, model + "_" + juce::String (side), (int) values.size(), 1);
        for (size_t i = 0; i < values.size(); ++i)
            e->setIndicator ((int) i, values[i]);
        e->longName = model + " (#" + juce::String (side) + ")";
        e->category = "equalizer";
        e->converter = "Lynx Aurora";
        return e;
    }

    std::shared_ptr<EquipComp> factoryPanel (const std::shared_ptr<Equip>& e)
    {
        return std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), e));
    }

    std::unique_ptr<RenderProbe> build (const juce::String& model, int side, const std::vector<double>& values)
    {
        auto e = unit (model, side, values);
        return std::make_unique<RenderProbe> (f, e, factoryPanel (e));
    }

    void setSlotLink (int slot, int mode)
    {
        auto* p = f.store().getParameter (PanelParams::audioParamIds[(size_t) slot].link);
        p->setValueNotifyingHost (p->convertTo0to1 ((float) mode));
    }

    float slotLink (int slot)
    {
        auto* p = f.store().getParameter (PanelParams::audioParamIds[(size_t) slot].link);
        return p->convertFrom0to1 (p->getValue());
    }

    /** Every parameter of a unit key, in its range. */
    std::vector<float> values (const juce::String& key)
    {
        std::vector<float> v;
        for (int i = 0; i < (int) f.registry().getEquipParams (key).size(); ++i)
            v.push_back (f.plainValue (key, i));
        return v;
    }

    ProcessorServer f;
};

/** Sets a control, by control id, to a value in its parameter's range (a switch: 0 or 1). */
void setControl (ModelPanel& panel, int controlId, double value)
{
    const auto& rows = panel.getTable().controls;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].controlId != controlId)
            continue;
        if (auto* slider = panel.getSlider ((int) i))
            slider->setValue (value, juce::sendNotificationSync);
        else if (auto* button = panel.getButton ((int) i))
            button->setToggleState (value >= 0.5, juce::sendNotificationSync);
    }
    pumpMessages();
}

/** A value of the parameter other than `from`: its maximum, or its minimum when at the maximum. */
float otherValue (const juce::RangedAudioParameter& p, float from)
{
    const auto& range = p.getNormalisableRange();
    return from == range.end ? range.start : range.end;
}

void saveOverDark (TitleComp& bar, const juce::String& name)
{
    bar.timerCallback();
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1b1c20));
        g.drawImageAt (snapshot (bar), 0, 0);
    }
    saveRender (image, name);
}
} // namespace

//==============================================================================
TEST_F (DualMonoModelsTest, LevelMetersShowTheirFrameFromConstructionOn)
{
    struct Case
    {
        const char* model;
        std::vector<double> values;
        int frame;
    };
    const Case cases[] = {
        { "CHAND_LTD2", { 0.5 }, 45 },
        { "CHAND_LTD2", { 1.2 }, 89 },
        { "CHAND_LTD2", {}, 0 },
        { "HD_BG2", { 0.5 }, 80 },
        { "HD_BG2", { 0.25 }, 40 },
        { "HD_BG2", { 1.7 }, 159 },
        { "HD_BG2", { -1.0 }, 0 },
        { "HD_BG2", { 0.5, 0.9 }, 80 },   // only the first value is read
        { "HD_BG2", {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " " + ::testing::PrintToString (c.values));
        auto probe = build (c.model, 2, c.values);
        auto& panel = *probe->engine;
        ASSERT_EQ (panel.getTable().meters.size(), 1u);
        const auto* image = panel.getTable().meters[0].image;
        EXPECT_EQ (panel.isTimerRunning (EquipComp::indicatorTimerId), ! c.values.empty()) << "no values, no refresh";

        probe->render (c.values.size() == 1 && c.values[0] == 0.5 ? juce::String ("dual-mono-meter-") + c.model : juce::String());
        EXPECT_EQ (probe->readMeter (0), codeOf (image, c.frame)) << "before the first refresh";
        if (! c.values.empty())
        {
            panel.updateIndicators();
            probe->render();
            EXPECT_EQ (probe->readMeter (0), codeOf (image, c.frame)) << "after a refresh";
        }
    }
}

TEST_F (DualMonoModelsTest, IndicatorValuesChangeNothingOnTheEqualisers)
{
    for (const char* model : { "NEVE_1057", "NEVE_1064", "NEVE_1058", "NEVE_2057", "PU_EQP1A" })
    {
        SCOPED_TRACE (model);
        auto probe = build (model, 1, { 0.5, 1.0 });
        EXPECT_TRUE (probe->engine->getTable().meters.empty());
        const auto first = probe->render();
        probe->setIndicators ({ 0.0, 0.25 });
        pumpMessages (100);
        probe->engine->updateIndicators();
        const auto second = probe->render();
        int differing = 0;
        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

//==============================================================================
// A pair of each model in a dual title bar: Absolute copies every left control to its right twin
// when chosen and then every control follows its twin from either side; Relative keeps each
// pair's difference within the partner's range; None leaves the units independent. The units'
// Link switches never touch the slot's link mode, and the meters never follow.
TEST_F (DualMonoModelsTest, PairsLinkEveryControlWithItsTwin)
{
    int slot = 0;
    for (const char* model : pairModels)
    {
        SCOPED_TRACE (model);
        const juce::String key1 = juce::String (model) + "_1", key2 = juce::String (model) + "_2";
        const auto& params1 = f.registry().getEquipParams (key1);
        const auto& params2 = f.registry().getEquipParams (key2);
        ASSERT_EQ (params1.size(), params2.size());
        const int n = (int) params1.size();

        auto leftUnit = unit (model, 1, { 0.0 });
        auto rightUnit = unit (model, 2, { 0.0 });
        auto left = factoryPanel (leftUnit);
        auto right = factoryPanel (rightUnit);
        auto& l = dynamic_cast<ModelPanel&> (*left);
        auto& r = dynamic_cast<ModelPanel&> (*right);
        setSlotLink (slot, EquipComp::linkNone);
        DualTitleComp bar (slot, &f.session(), left, right);
        bar.setBounds (0, 0, 1230, 351);
        bar.setVisible (true);
        auto choose = [&] (int mode) { bar.linkSelector.setSelectedId (mode, juce::sendNotificationSync); pumpMessages(); };

        // None: the two units apart; then each right control at another value than its twin.
        const auto apart = values (key2);
        for (int id = 0; id < n; ++id)
            setControl (l, id, otherValue (*params1[(size_t) id], f.plainValue (key1, id)));
        EXPECT_EQ (values (key2), apart) << "None: the right unit stays";
        for (int id = 0; id < n; ++id)
        {
            setControl (r, id, otherValue (*params2[(size_t) id], f.plainValue (key1, id)));
            EXPECT_NE (f.plainValue (key2, id), f.plainValue (key1, id));
        }

        // Absolute: every right control takes its left twin's value at once.
        choose (EquipComp::linkAbsolute);
        EXPECT_EQ (values (key2), values (key1));
        EXPECT_EQ (l.getLinkMode(), EquipComp::linkNone) << "the panels' own modes stay None";
        EXPECT_EQ (r.getLinkMode(), EquipComp::linkNone);

        // Then each control moves its twin, from either side; the slot keeps Absolute.
        for (int id = 0; id < n; ++id)
        {
            SCOPED_TRACE ("control id " + std::to_string (id));
            setControl (l, id, otherValue (*params1[(size_t) id], f.plainValue (key1, id)));
            EXPECT_EQ (f.plainValue (key2, id), f.plainValue (key1, id)) << "left moves right";
            setControl (r, id, otherValue (*params2[(size_t) id], f.plainValue (key2, id)));
            EXPECT_EQ (f.plainValue (key1, id), f.plainValue (key2, id)) << "right moves left";
            EXPECT_EQ (bar.linkMode, EquipComp::linkAbsolute);
            EXPECT_EQ (slotLink (slot), (float) EquipComp::linkAbsolute);
        }

        // Meters never follow.
        if (! l.getTable().meters.empty())
        {
            leftUnit->setIndicator (0, 0.9);
            rightUnit->setIndicator (0, 0.1);
            l.updateIndicators();
            r.updateIndicators();
            const auto frames = l.getTable().meters[0].frames;
            EXPECT_EQ (l.getMeterState (0), MeterMath::levelFrame (0.9, frames));
            EXPECT_EQ (r.getMeterState (0), MeterMath::levelFrame (0.1, frames));
        }

        // Relative: each slider pair keeps the difference it had when chosen, within the
        // partner's range; a move past it pulls the mover back.
        choose (EquipComp::linkNone);
        struct Diff
        {
            juce::Slider* mover;
            double min, max, step, difference;
        };
        std::vector<Diff> diffs;
        const auto leftSliders = l.getLinkableSliders();
        const auto rightSliders = r.getLinkableSliders();
        ASSERT_EQ (leftSliders.size(), rightSliders.size());
        for (size_t i = 0; i < leftSliders.size(); ++i)
        {
            auto* a = leftSliders[i];
            const auto step = a->getInterval() > 0 ? a->getInterval() : 0.01;
            const auto difference = std::round ((a->getMaximum() - a->getMinimum()) / 2 / step) * step;
            a->setValue (a->getMinimum(), juce::sendNotificationSync);
            rightSliders[i]->setValue (a->getMinimum() + difference, juce::sendNotificationSync);
            diffs.push_back ({ a, a->getMinimum(), a->getMaximum(), step, difference });
        }
        pumpMessages();
        choose (EquipComp::linkRelative);
        for (size_t i = 0; i < diffs.size(); ++i)
        {
            SCOPED_TRACE ("linkable slider " + std::to_string (i));
            const auto& d = diffs[i];
            EXPECT_NEAR (rightSliders[i]->getValue(), d.min + d.difference, 1e-6) << "choosing Relative moves nothing";
            d.mover->setValue (d.min + d.step, juce::sendNotificationSync);
            pumpMessages();
            EXPECT_NEAR (rightSliders[i]->getValue(), d.min + d.step + d.difference, 1e-6);
            d.mover->setValue (d.min, juce::sendNotificationSync);
            pumpMessages();
            EXPECT_NEAR (rightSliders[i]->getValue(), d.min + d.difference, 1e-6);
            d.mover->setValue (d.max, juce::sendNotificationSync);
            pumpMessages();
            EXPECT_NEAR (rightSliders[i]->getValue(), d.max, 1e-6) << "within the partner's range";
            EXPECT_NEAR (d.mover->getValue(), d.max - d.difference, 1e-6) << "the difference kept";
        }

        // None again: independent.
        choose (EquipComp::linkNone);
        const auto rightBefore = values (key2);
        for (int id = 0; id < n; ++id)
            setControl (l, id, otherValue (*params1[(size_t) id], f.plainValue (key1, id)));
        EXPECT_EQ (values (key2), rightBefore);
        ++slot;
    }
}

// The pairs' own cases, as a person at the window would try them, in Absolute.
TEST_F (DualMonoModelsTest, NamedControlsFollowTheirTwins)
{
    struct Step
    {
        const char* model;
        bool fromRight;
        int controlId;
        float value;
    };
    const Step steps[] = {
        { "CHAND_LTD2", false, 2, 7 },    // Gain
        { "CHAND_LTD2", false, 0, 1 },    // the Link switch
        { "CHAND_LTD2", false, 0, 0 },
        { "HD_BG2", false, 0, 0.73f },    // Input
        { "HD_BG2", true, 6, 4 },         // Release
        { "HD_BG2", false, 7, 1 },        // the Link switch
        { "NEVE_1057", false, 2, 4 },     // High Freq
        { "NEVE_1057", true, 2, 1 },
        { "NEVE_1064", false, 6, 3 },     // HPF Freq
        { "NEVE_1064", true, 6, 0 },
        { "NEVE_1058", false, 3, 5 },     // Mid Freq
        { "NEVE_1058", true, 3, 2 },
        { "NEVE_2057", false, 1, 0 },     // Presence Freq
        { "NEVE_2057", true, 1, 3 },
        { "PU_EQP1A", false, 1, 3 },      // Low Freq
        { "PU_EQP1A", true, 1, 0 },
    };
    std::map<juce::String, std::unique_ptr<DualTitleComp>> bars;
    int slot = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.model) + " control " + juce::String (s.controlId) + (s.fromRight ? " from the right" : ""));
        auto& bar = bars[s.model];
        if (bar == nullptr)
        {
            setSlotLink (slot, EquipComp::linkAbsolute);
            bar = std::make_unique<DualTitleComp> (slot++, &f.session(), factoryPanel (unit (s.model, 1)), factoryPanel (unit (s.model, 2)));
            bar->setBounds (0, 0, 1230, 351);
            pumpMessages();
            ASSERT_EQ (bar->linkMode, EquipComp::linkAbsolute);
        }
        auto& mover = dynamic_cast<ModelPanel&> (s.fromRight ? *bar->rightPanel : *bar->leftPanel);
        setControl (mover, s.controlId, s.value);
        const juce::String model (s.model);
        EXPECT_FLOAT_EQ (f.plainValue (model + "_1", s.controlId), s.value);
        EXPECT_FLOAT_EQ (f.plainValue (model + "_2", s.controlId), s.value);
        EXPECT_EQ (bar->linkMode, EquipComp::linkAbsolute) << "a unit's Link switch leaves the slot's mode";
    }
}

// One unit alone in a slot: no link selector, and in every slot link mode a move leaves every
// other control of the unit where it is.
TEST_F (DualMonoModelsTest, OneUnitInASlotCouplesNothing)
{
    for (const char* model : pairModels)
    {
        for (int mode : { EquipComp::linkAbsolute, EquipComp::linkRelative })
        {
            SCOPED_TRACE (juce::String (model) + " link mode " + juce::String (mode));
            const auto key = juce::String (model) + "_1";
            setSlotLink (3, mode);
            auto panel = factoryPanel (unit (model, 1));
            SingleTitleComp bar (3, &f.session(), panel);
            bar.setBounds (0, 0, 1230, 351);
            bar.setVisible (true);
            pumpMessages();
            EXPECT_FALSE (bar.linkSelector.isVisible());
            auto& engine = dynamic_cast<ModelPanel&> (*panel);
            const auto& params = f.registry().getEquipParams (key);
            for (int id = 0; id < (int) params.size(); ++id)
            {
                auto before = values (key);
                setControl (engine, id, otherValue (*params[(size_t) id], before[(size_t) id]));
                const auto after = values (key);
                EXPECT_NE (after[(size_t) id], before[(size_t) id]) << "control id " << id;
                before[(size_t) id] = after[(size_t) id];
                EXPECT_EQ (after, before) << "moving control id " << id;
            }
        }
    }
}

// Snapshots of a NEVE_1057 pair and an HD_BG2 pair in both views, for a person to look at.
TEST_F (DualMonoModelsTest, PairsInBothViews)
{
    int slot = 5;
    for (const char* model : { "NEVE_1057", "HD_BG2" })
    {
        SCOPED_TRACE (model);
        auto leftUnit = unit (model, 1, { 0.6 });
        auto rightUnit = unit (model, 2, { 0.3 });
        auto left = factoryPanel (leftUnit);
        auto right = factoryPanel (rightUnit);
        setControl (dynamic_cast<ModelPanel&> (*right), 0, juce::String (model) == "HD_BG2" ? 0.8 : 2.0);
        DualTitleComp bar (slot++, &f.session(), left, right);
        bar.setBounds (0, 0, 1230, 351);
        bar.setVisible (true);
        for (bool rightView : { false, true })
        {
            bar.viewSwitch.setToggleState (rightView, juce::sendNotificationSync);
            if (! rightView)
                bar.buttonClicked (&bar.viewSwitch);
            EXPECT_EQ (bar.panel, rightView ? right : left);
            const auto plate = bar.panel->getBackground().getBounds();
            const auto shown = bar.panel->getBounds();
            EXPECT_EQ (shown.getWidth(), plate.getWidth());
            EXPECT_TRUE (shown.getX() >= bar.leftGainMeter->getRight() && shown.getRight() <= bar.rightGainMeter->getX())
                << "the plate fits between the gain strips";
            saveOverDark (bar, juce::String ("dual-mono-") + model + (rightView ? "-right" : "-left"));
        }
    }
}
