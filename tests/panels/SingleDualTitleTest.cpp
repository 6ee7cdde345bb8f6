// The single and dual title bars, over panels of the engine's test-only table: what they show
// for a unit's format and category, where they place their panels, the view switch of a pair,
// linking across a pair, the slot's Link value at build, and their rack-preset entries.
#include <gtest/gtest.h>

#include "helpers/ArtworkProbe.h"
#include "helpers/EngineTestTable.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/PanelTestKit.h"
#include "helpers/PresetFiles.h"
#include "panels/ModelPanel.h"
#include "panels/PanelTexts.h"
#include "panels/UnitPresets.h"
#include "rack/DualTitleComp.h"
#include "rack/MonoMeterGainComp.h"
#include "rack/SingleTitleComp.h"
#include "rack/StereoMeterGainComp.h"
#include "params/PanelParams.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"

#include <functional>

using namespace tessivar::test;

namespace
{
using T = EngineTestTable;

struct TitleBars
{
    TitleBars()
    {
        installTestArtwork();
        keepWebServiceLocal();
        processor = std::make_unique<MainProcessor> (juce::PluginHostType::UnknownHost);
    }

    Session& session() { return processor->getSession(); }
    PanelContext context() { return processor->getPanelContext(); }

    /** A unit record of UA_1176 under the given key, as the server would describe it. */
    static std::shared_ptr<Equip> unit (int id, const juce::String& key, int channels = 2,
                                        const juce::String& category = "compressor", const juce::String& longName = "UA 1176LN")
    {
        auto e = Equip::create (id, "UA_1176", key, 0, channels);
        e->category = category;
        e->longName = longName;
        e->converter = "Lynx Aurora";
        return e;
    }

    /** A panel of the test-only table (link pairs, linkable lists) for the unit. */
    std::shared_ptr<EquipComp> tablePanel (std::shared_ptr<Equip> e)
    {
        return EquipComp::create<ModelPanel> (context(), std::move (e), T::background, T::get());
    }

    /** A panel without link pairs or linkable controls. */
    std::shared_ptr<EquipComp> barePanel (std::shared_ptr<Equip> e)
    {
        return EquipComp::create<EquipComp> (context(), std::move (e), T::background);
    }

    void setSlotLink (int slot, int mode)
    {
        auto* p = processor->getParameterStore().getParameter (PanelParams::audioParamIds[(size_t) slot].link);
        p->setValueNotifyingHost (p->convertTo0to1 ((float) mode));
    }

    juce::RangedAudioParameter& param (const juce::String& key, int control)
    {
        return *processor->getParameterRegistry().getEquipParams (key)[(size_t) control];
    }

    template <typename Bar>
    static void place (Bar& bar)
    {
        bar.setBounds (0, 0, 1230, 351);
        bar.setVisible (true);
    }

    std::unique_ptr<MainProcessor> processor;
};

/** A snapshot over the editor's dark background, for a person to look at. */
void saveOverDark (TitleComp& c, const juce::String& name)
{
    c.timerCallback(); // the first tick: the title in place of the countdown's first text
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1b1c20));
        g.drawImageAt (snapshot (c), 0, 0);
    }
    saveRender (image, name);
}

juce::Rectangle<int> centredAt (int cx, int cy, int w, int h)
{
    return juce::Rectangle<int> (w, h).withCentre ({ cx, cy });
}
} // namespace

//==============================================================================
// What a single title bar shows for the unit's format, category and panel, and the slot's Link
// value applied at build.
TEST (SingleTitleTest, ConstructionFollowsTheUnitAndTheSlot)
{
    TitleBars f;
    struct Case
    {
        const char* name;
        int channels;
        const char* category;
        bool tablePanel;
        int slotLink;
        bool linkShown, msShown, mono;
    };
    const Case cases[] = {
        { "stereo without link pairs", 2, "compressor", false, 1, false, true, false },
        { "stereo with link pairs", 2, "compressor", true, 1, true, true, false },
        { "mono", 1, "compressor", true, 1, true, false, true },
        { "a chain", 2, "chain", true, 1, true, false, false },
        { "a category that only names chain among others", 2, "chain compressor", true, 1, true, true, false },
        { "slot linked absolutely", 2, "compressor", true, 2, true, true, false },
        { "slot linked relatively", 2, "compressor", true, 3, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.setSlotLink (2, c.slotLink);
        auto e = TitleBars::unit (11, "UA_1176_1", c.channels, c.category);
        auto panel = c.tablePanel ? f.tablePanel (e) : f.barePanel (e);
        auto* model = dynamic_cast<ModelPanel*> (panel.get());
        if (model != nullptr)
        {
            model->getSlider (T::attackKnob)->setValue (0.25, juce::sendNotificationSync);
            model->getSlider (T::releaseKnob)->setValue (0.75, juce::sendNotificationSync);
        }
        SingleTitleComp bar (2, &f.session(), panel);
        TitleBars::place (bar);
        pumpMessages();

        EXPECT_EQ (bar.panel, panel);
        EXPECT_GE (bar.getIndexOfChildComponent (panel.get()), 0);
        EXPECT_EQ (bar.linkSelector.isVisible(), c.linkShown);
        EXPECT_EQ (bar.msSelector.isVisible(), c.msShown);
        EXPECT_EQ (bar.formatLabel.getText(), c.mono ? "Format: Mono" : "Format: Stereo");
        EXPECT_EQ (dynamic_cast<MonoMeterGainComp*> (bar.leftGainMeter.get()) != nullptr, c.mono);
        EXPECT_EQ (dynamic_cast<MonoMeterGainComp*> (bar.rightGainMeter.get()) != nullptr, c.mono);
        EXPECT_EQ (dynamic_cast<StereoMeterGainComp*> (bar.rightGainMeter.get()) != nullptr, ! c.mono);
        EXPECT_TRUE (bar.leftGainMeter->isVisible() && bar.rightGainMeter->isVisible());
        EXPECT_EQ (bar.conversionLabel.getText(), "A/D Conversion: Lynx Aurora");
        EXPECT_EQ (bar.titleLabel.getText(), "UA 1176LN");
        EXPECT_EQ (bar.linkSelector.getSelectedId(), c.slotLink) << "the slot keeps its Link";
        EXPECT_EQ (panel->getLinkMode(), c.slotLink);
        if (model != nullptr)
        {
            // The panel's own pair (attack, release) follows the mode from the start.
            const double expected = c.slotLink == 2 ? 0.25 : 0.75;
            EXPECT_NEAR (model->getSlider (T::releaseKnob)->getValue(), expected, 1e-6);
            model->getSlider (T::attackKnob)->setValue (0.35, juce::sendNotificationSync);
            pumpMessages();
            EXPECT_NEAR (model->getSlider (T::releaseKnob)->getValue(), c.slotLink == 1 ? 0.75 : expected + 0.1, 1e-6);
        }
    }
}

// The panel at its plate's size, centred, and a later change of the link selector.
TEST (SingleTitleTest, PanelCentredAndTheLinkSelectorLinksItsPairs)
{
    TitleBars f;
    auto panel = f.tablePanel (TitleBars::unit (11, "UA_1176_1"));
    SingleTitleComp bar (0, &f.session(), panel);
    TitleBars::place (bar);
    const auto& plate = panel->getBackground();
    ASSERT_TRUE (plate.isValid());
    EXPECT_EQ (panel->getBounds(), centredAt (1230 / 2 + 2, 351 / 2, plate.getWidth(), plate.getHeight()));
    bar.setSize (1001, 351);
    EXPECT_EQ (panel->getBounds(), centredAt (1001 / 2 + 2, 351 / 2, plate.getWidth(), plate.getHeight()));
    bar.setSize (1230, 351);
    saveOverDark (bar, "SingleTitleTest_Stereo");

    for (int mode : { 3, 1, 2 })
    {
        SCOPED_TRACE (mode);
        bar.linkSelector.setSelectedId (mode, juce::sendNotificationSync);
        EXPECT_EQ (panel->getLinkMode(), mode);
    }
}

//==============================================================================
// The pair's title, the view switch and the panel shown, and what is built.
TEST (DualTitleTest, ViewSwitchShowsOneSideAtATime)
{
    TitleBars f;
    auto left = f.tablePanel (TitleBars::unit (11, "UA_1176_1", 2, "compressor", "UA 1176 (#1)"));
    auto right = f.tablePanel (TitleBars::unit (21, "UA_1176_2", 2, "compressor", "UA 1176 (#2)"));
    DualTitleComp bar (1, &f.session(), left, right);
    TitleBars::place (bar);

    EXPECT_EQ (bar.panel, left);
    EXPECT_EQ (bar.linkMode, 1);
    EXPECT_TRUE (bar.linkSelector.isVisible());
    EXPECT_TRUE (bar.msSelector.isVisible());
    EXPECT_EQ (bar.formatLabel.getText(), "Format: Stereo");
    EXPECT_EQ (bar.conversionLabel.getText(), "A/D Conversion: Lynx Aurora");
    EXPECT_NE (dynamic_cast<StereoMeterGainComp*> (bar.leftGainMeter.get()), nullptr);
    EXPECT_EQ (bar.viewLabel.getText(), "View:");
    EXPECT_EQ (bar.linkedSliders.size(), 3u);
    EXPECT_EQ (bar.linkedButtons.size(), 2u);
    EXPECT_EQ (bar.linkedSliders[0].first, left->getLinkableSliders()[0]);
    EXPECT_EQ (bar.linkedSliders[0].second, right->getLinkableSliders()[0]);
    EXPECT_EQ (bar.viewSwitch.getBounds(), centredAt (1230 / 2 + 4, 351 - 17, 62, 25));

    const auto plate = left->getBackground().getBounds();
    const auto shown = centredAt (1230 / 2 + 2, 351 / 2, plate.getWidth(), plate.getHeight());
    struct Side
    {
        const char* name;
        bool on;
        const char* title;
        std::shared_ptr<EquipComp> shown, hidden;
    };
    const Side sides[] = {
        { "left", false, "UA 1176- Left", left, right },
        { "right", true, "UA 1176- Right", right, left },
        { "left again", false, "UA 1176- Left", left, right },
    };
    for (const auto& s : sides)
    {
        SCOPED_TRACE (s.name);
        bar.presetSelector.addItem ("chosen", 5000);
        bar.presetSelector.setSelectedId (5000, juce::dontSendNotification);
        bar.viewSwitch.setToggleState (s.on, juce::sendNotificationSync);
        if (juce::String (s.name) == "left")
            bar.buttonClicked (&bar.viewSwitch); // the switch starts off: no click of its own
        EXPECT_EQ (bar.panel, s.shown);
        EXPECT_EQ (bar.titleLabel.getText(), s.title);
        EXPECT_EQ (bar.presetSelector.getSelectedId(), 0) << "<Presets> again";
        EXPECT_EQ (s.shown->getBounds(), shown);
        EXPECT_EQ (s.hidden->getBounds(), juce::Rectangle<int> (1230 / 2 + 2, 351 / 2, 0, 0)) << "0 x 0 at the centre";
        bar.presetSelector.clear (juce::dontSendNotification);
        saveOverDark (bar, juce::String ("DualTitleTest_") + (s.on ? "Right" : "Left"));
    }

    // A long name without " (#" is shown whole; a chain hides mid/side.
    DualTitleComp other (2, &f.session(), f.tablePanel (TitleBars::unit (12, "UA_1176_1", 2, "chain", "Vocal chain")),
                         f.tablePanel (TitleBars::unit (22, "UA_1176_2", 2, "chain", "Vocal chain")));
    TitleBars::place (other);
    EXPECT_EQ (other.titleLabel.getText(), "Vocal chain- Left");
    EXPECT_FALSE (other.msSelector.isVisible());
}

// Linking the two panels' controls by position: Relative keeps offsets within the sliders'
// ranges, None then Relative takes new offsets, Absolute copies the left side, buttons and
// their host parameters included.
TEST (DualTitleTest, LinkModesAcrossThePair)
{
    TitleBars f;
    auto left = f.tablePanel (TitleBars::unit (11, "UA_1176_1"));
    auto right = f.tablePanel (TitleBars::unit (21, "UA_1176_2"));
    DualTitleComp bar (0, &f.session(), left, right);
    TitleBars::place (bar);
    auto& l = *bar.linkedSliders[0].first;   // each side's release knob (id 3), range 0..1
    auto& r = *bar.linkedSliders[0].second;
    auto move = [] (juce::Slider& s, double v) { s.setValue (v, juce::sendNotificationSync); pumpMessages(); };
    auto choose = [&] (int mode) { bar.linkSelector.setSelectedId (mode, juce::sendNotificationSync); pumpMessages(); };

    move (l, 0.3);
    move (r, 0.5);
    struct Step
    {
        const char* name;
        std::function<void()> act;
        double left, right;
    };
    const Step steps[] = {
        { "Relative: offset 0.2, nothing moves", [&] { choose (3); }, 0.3, 0.5 },
        { "left to 0.4 moves right to 0.6", [&] { move (l, 0.4); }, 0.4, 0.6 },
        { "right to 0.1: left at its minimum, right pulled back to minimum + 0.2", [&] { move (r, 0.1); }, 0.0, 0.2 },
        { "None: independent", [&] { choose (1); move (r, 0.9); }, 0.0, 0.9 },
        { "Relative again takes the new offset 0.9", [&] { choose (3); move (l, 0.05); }, 0.05, 0.95 },
        { "Absolute: the right takes the left's value", [&] { choose (2); }, 0.05, 0.05 },
        { "and follows it", [&] { move (l, 0.7); }, 0.7, 0.7 },
        { "None unlinks", [&] { choose (1); move (l, 0.2); }, 0.2, 0.7 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        s.act();
        EXPECT_NEAR (l.getValue(), s.left, 1e-6);
        EXPECT_NEAR (r.getValue(), s.right, 1e-6);
    }
    EXPECT_EQ (left->getLinkMode(), 1) << "the panels' own modes stay None";
    EXPECT_EQ (right->getLinkMode(), 1);

    // Absolute copies the buttons' states, and their host parameters follow; a linked click
    // reaches the partner.
    auto* leftButton = bar.linkedButtons[1].first;   // each side's Meter 8dB switch (id 9)
    auto* rightButton = bar.linkedButtons[1].second;
    leftButton->setToggleState (true, juce::sendNotificationSync);
    rightButton->setToggleState (false, juce::sendNotificationSync);
    choose (2);
    EXPECT_TRUE (rightButton->getToggleState());
    EXPECT_FLOAT_EQ (f.param ("UA_1176_2", 9).getValue(), 1.0f);
    leftButton->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (rightButton->getToggleState());
    EXPECT_FLOAT_EQ (f.param ("UA_1176_2", 9).getValue(), 0.0f);
    choose (1);
    leftButton->setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (rightButton->getToggleState());

    // The slot's Link value links a new pair at once.
    move (l, 0.3);
    move (r, 0.5);
    f.setSlotLink (4, 3);
    DualTitleComp relative (4, &f.session(), left, right);
    EXPECT_EQ (relative.linkMode, 3);
    move (l, 0.4);
    EXPECT_NEAR (r.getValue(), 0.6, 1e-6);
}

//==============================================================================
// Rack-preset entries of both bars, and unit presets found by both sides of a pair.
TEST (DualTitleTest, RackPresetEntriesAndUnitPresetsOfBothSides)
{
    TitleBars f;
    PresetFolders::writeUser ("<Top><Equipment/></Top>");
    auto left = f.tablePanel (TitleBars::unit (11, "UA_1176_1"));
    auto right = f.tablePanel (TitleBars::unit (21, "UA_1176_2"));
    f.param ("UA_1176_1", 2).setValueNotifyingHost (0.25f);
    f.param ("UA_1176_2", 2).setValueNotifyingHost (0.75f);
    DualTitleComp bar (0, &f.session(), left, right);
    TitleBars::place (bar);

    juce::XmlElement rack ("Rack");
    bar.appendToRackPreset (&rack);
    auto* dual = rack.getChildByName ("Dual");
    ASSERT_NE (dual, nullptr);
    EXPECT_EQ (dual->getNumAttributes(), 0);
    ASSERT_EQ (dual->getNumChildElements(), 2);
    EXPECT_EQ (dual->getChildElement (0)->getTagName(), "Single");
    EXPECT_EQ (dual->getChildElement (0)->getStringAttribute ("name"), "UA_1176_1");
    EXPECT_EQ (dual->getChildElement (1)->getIntAttribute ("id"), 21);
    EXPECT_EQ (dual->getChildElement (1)->getChildElement (2)->getDoubleAttribute ("value"), 0.75);

    // One "Single" recalls nothing; two recall each side, the left first.
    f.param ("UA_1176_1", 2).setValueNotifyingHost (0.0f);
    f.param ("UA_1176_2", 2).setValueNotifyingHost (0.0f);
    auto partial = std::make_unique<juce::XmlElement> (*dual);
    partial->removeChildElement (partial->getChildElement (1), true);
    bar.recallPreset (partial.get());
    bar.recallPreset (nullptr);
    EXPECT_FLOAT_EQ (f.param ("UA_1176_1", 2).getValue(), 0.0f);
    bar.recallPreset (dual);
    EXPECT_FLOAT_EQ (f.param ("UA_1176_1", 2).getValue(), 0.25f);
    EXPECT_FLOAT_EQ (f.param ("UA_1176_2", 2).getValue(), 0.75f);

    // Built from an entry: the same; a single bar writes and recalls its "Single".
    f.param ("UA_1176_2", 2).setValueNotifyingHost (0.0f);
    DualTitleComp rebuilt (1, &f.session(), left, right, dual);
    EXPECT_FLOAT_EQ (f.param ("UA_1176_2", 2).getValue(), 0.75f);
    SingleTitleComp single (2, &f.session(), f.tablePanel (TitleBars::unit (12, "UA_1176_1")), dual->getChildElement (1));
    EXPECT_FLOAT_EQ (f.param ("UA_1176_1", 2).getValue(), 0.75f) << "a Single's values go by position";
    juce::XmlElement singleRack ("Rack");
    single.appendToRackPreset (&singleRack);
    ASSERT_NE (singleRack.getChildByName ("Single"), nullptr);
    EXPECT_EQ (singleRack.getChildByName ("Single")->getIntAttribute ("id"), 12);

    // A unit preset saved while the right side is shown is listed and recalled on the left side.
    bar.viewSwitch.setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (bar.panel, right);
    f.param ("UA_1176_2", 2).setValueNotifyingHost (0.5f);
    ASSERT_TRUE (UnitPresets::saveNew (*bar.panel, "Saved on the right"));
    bar.refreshPresetSelector();
    bar.viewSwitch.setToggleState (false, juce::sendNotificationSync);
    ASSERT_EQ (bar.panel, left);
    bar.presetSelector.setSelectedId (2001, juce::sendNotificationSync);
    EXPECT_EQ (bar.presetSelector.getText(), "Saved on the right");
    EXPECT_FLOAT_EQ (f.param ("UA_1176_1", 2).getValue(), 0.5f);
}
