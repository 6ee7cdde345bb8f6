// The title bar of a rack strip, through a bare subclass that only places its panel: the
// children and their layout, the link and mid/side selectors bound to the slot without changing
// it, the preview bar, and the countdown line driven by an injected clock against the times,
// balance and unit status that the stand-in audio server reports.
#include <gtest/gtest.h>

#include "helpers/ArtworkProbe.h"
#include "helpers/PanelTestKit.h"
#include "helpers/ProcessorServer.h"
#include "panels/PanelTexts.h"
#include "rack/MonoMeterGainComp.h"
#include "rack/StereoMeterGainComp.h"
#include "rack/TitleComp.h"
#include "params/PanelParams.h"

#include <functional>

using namespace tessivar::test;

namespace
{
/** The least a title bar needs to be built: the panel centred as the single title bar places it,
    and no rack-preset entries. */
struct BareTitle : TitleComp
{
    BareTitle (int slot, Session* s) : TitleComp (slot, s) {}

    void appendToRackPreset (juce::XmlElement*) override {}
    void recallPreset (juce::XmlElement*) override {}

    void resized() override
    {
        TitleComp::resized();
        if (panel != nullptr)
        {
            const auto& bg = panel->getBackground();
            panel->setSize (bg.getWidth(), bg.getHeight());
            panel->setCentrePosition (getWidth() / 2 + 2, getHeight() / 2);
        }
    }
};

/** A stand-in server whose balance stays where it is set, connected, with UA_1176_1 (id 11) in
    the rack at 6 credits an hour. */
struct TitleFixture : ProcessorServer
{
    TitleFixture() : ProcessorServer ({ "--session" })
    {
        installTestArtwork();
    }

    bool start()
    {
        if (! connect() || ! server.control ("charging off") || ! server.control ("unit-cost 11 10"))
            return false;
        putInRack ({ { 11, 11 } });
        session().sendConfig();
        return server.control ("credits 0.5")
               && pumpUntil ([&] { return session().getCreditCostPerHour() == 6.0f && session().getCreditBalance() == 0.5f; });
    }

    /** A title bar of the slot at the editor's size, with the unit's panel and two gain strips
        of the given kind, as a rack strip completes it. */
    template <typename Strip = StereoMeterGainComp>
    std::unique_ptr<BareTitle> makeTitle (int slot, int equipId = 11)
    {
        auto bar = std::make_unique<BareTitle> (slot, &session());
        bar->panel = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context(), unit (equipId)));
        bar->leftGainMeter = std::make_unique<Strip> (slot, &session());
        bar->rightGainMeter = std::make_unique<Strip> (slot + 1, &session());
        if (bar->panel != nullptr)
            bar->addAndMakeVisible (*bar->panel);
        bar->addAndMakeVisible (*bar->leftGainMeter);
        bar->addAndMakeVisible (*bar->rightGainMeter);
        bar->titleLabel.setText (unit (equipId)->longName, juce::dontSendNotification);
        bar->setBounds (0, 0, 1230, 351);
        bar->setVisible (true);
        return bar;
    }

    float slotValue (const juce::String& id)
    {
        auto* p = store().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
};

/** A snapshot over the editor's dark background, for a person to look at. */
void saveOverDark (juce::Component& c, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1b1c20));
        g.drawImageAt (snapshot (c), 0, 0);
    }
    saveRender (image, name);
}
} // namespace

// The children as a new title bar shows them, and the tick that leaves a bar without a panel
// alone.
TEST (TitleBarTest, ChildrenAtConstructionAndNoTickWithoutAPanel)
{
    TitleFixture f;
    BareTitle bar (0, &f.session());
    bar.setSize (1230, 351);

    EXPECT_TRUE (bar.titleLabel.isVisible());
    EXPECT_TRUE (bar.timeLabel.isVisible());
    EXPECT_EQ (bar.timeLabel.getText(), "Time Left: 15:32");
    EXPECT_FALSE (bar.linkSelector.isVisible() || bar.msSelector.isVisible() || bar.previewBar.isVisible());
    EXPECT_FALSE (bar.presetNameLabel.isVisible());
    EXPECT_EQ (bar.linkLabel.getText(), "Link L/R:");
    EXPECT_EQ (bar.msLabel.getText(), "Mid/Side:");
    EXPECT_EQ (bar.presetSelector.getTextWhenNothingSelected(), "<Presets>");
    EXPECT_EQ (bar.linkSelector.getNumItems(), 3);
    EXPECT_EQ (bar.linkSelector.getItemText (2), "Relative");
    EXPECT_EQ (bar.msSelector.getItemId (1), 2);
    EXPECT_EQ (bar.conversionLabel.findColour (juce::Label::textColourId), juce::Colour (0xff808080));
    EXPECT_TRUE (bar.formatLabel.getFont().isItalic());

    bar.timerCallback();
    EXPECT_EQ (bar.timeLabel.getText(), "Time Left: 15:32") << "no panel, no tick";
    EXPECT_TRUE (bar.titleLabel.isVisible());
}

// The layout at the editor's width and narrower: the centred and right-aligned children move
// with the width, the selectors, the conversion label and the gain strips stay.
TEST (TitleBarTest, ResizingMovesTheCentredAndRightAlignedChildrenOnly)
{
    TitleFixture f;
    ASSERT_TRUE (f.start());
    auto bar = f.makeTitle (0);

    struct Place
    {
        const char* name;
        juce::Component* child;
        juce::Rectangle<int> at1230;
        juce::Rectangle<int> at1000;
    };
    const Place places[] = {
        { "title", &bar->titleLabel, { 515, 8, 200, 30 }, { 400, 8, 200, 30 } },
        { "countdown", &bar->timeLabel, { 475, 11, 280, 25 }, { 360, 11, 280, 25 } },
        { "link selector", &bar->linkSelector, { 215, 13, 90, 20 }, { 215, 13, 90, 20 } },
        { "mid/side selector", &bar->msSelector, { 385, 13, 90, 20 }, { 385, 13, 90, 20 } },
        { "presets", &bar->presetSelector, { 800, 12, 230, 22 }, { 570, 12, 230, 22 } },
        { "preset name", &bar->presetNameLabel, { 800, 12, 230, 22 }, { 570, 12, 230, 22 } },
        { "save", &bar->saveButton, { 1040, 6, 18, 30 }, { 810, 6, 18, 30 } },
        { "delete", &bar->deleteButton, { 1062, 6, 18, 30 }, { 832, 6, 18, 30 } },
        { "preview", &bar->previewBar, { 880, 321, 81, 20 }, { 650, 321, 81, 20 } },
        { "conversion", &bar->conversionLabel, { 150, 321, 220, 20 }, { 150, 321, 220, 20 } },
        { "format", &bar->formatLabel, { 920, 321, 220, 20 }, { 690, 321, 220, 20 } },
        { "left gain strip", bar->leftGainMeter.get(), { 4, 7, 129, 309 }, { 4, 7, 129, 309 } },
        { "right gain strip", bar->rightGainMeter.get(), { 1099, 7, 129, 309 }, { 1099, 7, 129, 309 } },
    };
    for (const auto& p : places)
        EXPECT_EQ (p.child->getBounds(), p.at1230) << p.name;

    bar->conversionLabel.setText ("A/D Conversion: Stand-in AD/DA", juce::dontSendNotification);
    bar->formatLabel.setText ("Format: Stereo", juce::dontSendNotification);
    bar->linkSelector.setVisible (true);
    bar->msSelector.setVisible (true);
    f.session().getParameterStore()->getParameter (PanelParams::audioParamIds[0].link)->setValueNotifyingHost (0.5f);
    bar->timerCallback();
    pumpMessages (40);
    saveOverDark (*bar, "title-bar-1230");

    bar->setSize (1000, 351);
    for (const auto& p : places)
        EXPECT_EQ (p.child->getBounds(), p.at1000) << p.name;
    saveOverDark (*bar, "title-bar-1000");
}

// The selectors adopt the slot's values: a bar built for a slot set to Relative and Enabled keeps
// both, and the server hears nothing new for the slot; a move carries them to the next slot.
TEST (TitleBarTest, SelectorsKeepTheSlotsLinkAndMidSide)
{
    TitleFixture f;
    ASSERT_TRUE (f.start());
    const auto& ids = PanelParams::audioParamIds[2];
    auto* store = f.session().getParameterStore();
    const std::vector<std::string> slotLinks { "\"type\":\"SET_AUDIO_LINK\"", "\"slot\":2,", "\"mid_side\":true" };
    store->getParameter (ids.link)->setValueNotifyingHost (1.0f);   // Relative
    store->getParameter (ids.ms)->setValueNotifyingHost (1.0f);     // Enabled
    ASSERT_EQ (f.server.waitForRecord (slotLinks).size(), 1u) << "the M/S change is sent once";
    const auto sentBefore = f.server.recordLinesWith ({ "\"type\":\"SET_AUDIO_LINK\"" }).size();

    auto bar = f.makeTitle (2);
    pumpMessages (300);
    EXPECT_EQ (bar->linkSelector.getSelectedId(), EquipComp::linkRelative);
    EXPECT_EQ (bar->msSelector.getSelectedId(), (int) TitleComp::msEnabled);
    EXPECT_EQ (f.slotValue (ids.link), 3.0f);
    EXPECT_EQ (f.slotValue (ids.ms), 1.0f);
    f.disconnect();
    EXPECT_EQ (f.server.recordLinesWith ({ "\"type\":\"SET_AUDIO_LINK\"" }).size(), sentBefore) << "building the bar sent nothing";

    bar->move (1);
    EXPECT_EQ (bar->getSlot(), 3);
    EXPECT_EQ (f.slotValue (PanelParams::audioParamIds[3].link), 3.0f);
    EXPECT_EQ (f.slotValue (PanelParams::audioParamIds[3].ms), 1.0f);
    EXPECT_EQ (bar->leftGainMeter->getSlot(), 3);
    EXPECT_EQ (bar->rightGainMeter->getSlot(), 4);
}

// The preview bar follows the unit's preview counter from the server's status replies.
TEST (TitleBarTest, PreviewBarShowsTheUnitsPreviewCounter)
{
    TitleFixture f;
    ASSERT_TRUE (f.start());
    auto bar = f.makeTitle (0);
    auto unit = f.unit (11);

    ASSERT_TRUE (f.server.control ("unit-preview 11 22500"));
    ASSERT_TRUE (pumpUntil ([&] { return unit->getStatus().preview == 22500; }));
    bar->timerCallback();
    EXPECT_TRUE (bar->previewBar.isVisible());
    EXPECT_DOUBLE_EQ (bar->previewProgress, 0.5);
    pumpMessages (100); // the bar takes its value on its own timer
    saveOverDark (*bar, "title-bar-preview");

    ASSERT_TRUE (f.server.control ("unit-preview 11 90000"));
    ASSERT_TRUE (pumpUntil ([&] { return unit->getStatus().preview == 90000; }));
    bar->timerCallback();
    EXPECT_DOUBLE_EQ (bar->previewProgress, 1.0) << "a counter past the end fills the bar";

    ASSERT_TRUE (f.server.control ("unit-preview 11 0"));
    ASSERT_TRUE (pumpUntil ([&] { return unit->getStatus().preview == 0; }));
    bar->timerCallback();
    EXPECT_FALSE (bar->previewBar.isVisible());
    EXPECT_EQ (bar->previewProgress, 0.0);
}

// The countdown line against an injected clock: reservations, idle time-outs and credit in
// their order of precedence, with their texts and colours.
TEST (TitleBarTest, CountdownWarnsOfReservationsIdleTimeoutsAndCredit)
{
    TitleFixture f;
    ASSERT_TRUE (f.start());
    auto& session = f.session();
    session.userSettings.setSetting ("enableIdleTimeout", "yes");
    session.userSettings.setSetting ("userTimeout", 1); // 5 minutes, the fixed time-out is 15
    session.resetIdleTimers();

    auto bar = f.makeTitle (0);
    auto unit = f.unit (11);
    int64_t clockMs = 0;
    bar->setClock ([&] { return clockMs; });

    const auto reservation = [&] (size_t i) { return unit->getStatus().reservations.at (i); };
    const auto reservations = [&] (size_t n) { return [&, n] { return unit->getStatus().reservations.size() == n; }; };
    const auto balance = [&] (float b) { return [&, b] { return session.getCreditBalance() == b; }; };
    const auto userIdle = [&] { return session.getUserIdleDeadlineMs(); };
    const auto fixedIdle = [&] { return session.getIdleDeadlineMs(); };
    const auto now = [] { return juce::Time::currentTimeMillis(); };
    const auto white = juce::Colour (0xffffffff), idleRed = juce::Colour (0xffff7f7f), red = juce::Colour (0xffff0000);

    struct Row
    {
        const char* name;
        std::vector<std::string> commands;
        std::function<bool()> ready;
        std::function<int64_t()> clock;
        const char* text; // empty: no warning
        juce::Colour colour;
    };
    const Row rows[] = {
        { "a start 330 s away", { "unit-reservations 11 5:65,67:100" }, reservations (2),
          [&] { return reservation (0).first - 330000; }, "Upcoming reservation, remaining time: 05:30", white },
        { "a start 600 s away", {}, {}, [&] { return reservation (0).first - 600000; }, "", {} },
        { "a start 599 s away", {}, {}, [&] { return reservation (0).first - 599000; }, "Upcoming reservation, remaining time: 09:59", white },
        { "an end 120 s away, another start 240 s away", {}, {},
          [&] { return reservation (0).second - 120000; }, "Upcoming reservation, remaining time: 04:00", white },
        { "an end 120 s away", { "unit-reservations 11 5:65" }, reservations (1),
          [&] { return reservation (0).second - 120000; }, "Reservation, remaining time: 02:00", white },
        { "a reservation that began and ended in the past", { "unit-reservations 11 -10:-5" },
          [&] { return reservations (1)() && reservation (0).first < now(); }, now, "", {} },
        { "idle 180 s", { "unit-reservations 11 none" }, reservations (0), [&] { return userIdle() - 180000; }, "", {} },
        { "idle 179 s", {}, {}, [&] { return userIdle() - 179000; }, "No activity detected, remaining time: 02:59", idleRed },
        { "idle comes before credit", { "credits 0.49" }, balance (0.49f), [&] { return userIdle() - 179000; },
          "No activity detected, remaining time: 02:59", idleRed },
        { "balance 0.49 at 6 an hour", {}, {}, now, "Low credits, remaining time: 04:54", red },
        { "balance 0.5 at 6 an hour", { "credits 0.5" }, balance (0.5f), now, "", {} },
        { "a balance below zero", { "credits -0.01" }, balance (-0.01f), now, "Low credits, remaining time: 00:00", red },
        { "a free unit counts the fixed idle timer", { "credits 0.5", "unit-cost 11 0" },
          [&] { return unit->getStatus().minPerCredit == 0.0f && session.getCreditCostPerHour() == 0.0f; },
          [&] { return fixedIdle() - 100000; }, "No activity detected, remaining time: 01:40", idleRed },
        { "a free unit ignores the user timer", {}, {}, [&] { return userIdle() - 100000; }, "", {} },
        { "a priced unit counts the user timer", { "unit-cost 11 10" }, [&] { return unit->getStatus().minPerCredit == 10.0f; },
          [&] { return userIdle() - 100000; }, "No activity detected, remaining time: 01:40", idleRed },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        for (const auto& command : row.commands)
            ASSERT_TRUE (f.server.control (command)) << command;
        if (row.ready)
        {
            ASSERT_TRUE (pumpUntil (row.ready));
        }
        clockMs = row.clock();
        bar->timerCallback();

        const bool warns = *row.text != 0;
        EXPECT_EQ (bar->timeLabel.getText(), row.text);
        EXPECT_EQ (bar->timeLabel.isVisible(), warns);
        EXPECT_EQ (bar->titleLabel.isVisible(), ! warns);
        if (warns)
        {
            EXPECT_EQ (bar->timeLabel.findColour (juce::Label::textColourId), row.colour);
        }
    }

    // With the user's time-out switched off its timer does not run: a priced unit warns of
    // neither time-out.
    session.userSettings.setSetting ("enableIdleTimeout", "no");
    session.stopTimer (Session::userIdleTimer);
    for (const auto deadline : { userIdle(), fixedIdle() })
    {
        clockMs = deadline - 100000;
        bar->timerCallback();
        EXPECT_EQ (bar->timeLabel.getText(), "");
        EXPECT_TRUE (bar->titleLabel.isVisible());
    }

    ASSERT_TRUE (f.server.control ("credits 0.2"));
    ASSERT_TRUE (pumpUntil (balance (0.2f)));
    clockMs = now();
    bar->timerCallback();
    saveOverDark (*bar, "title-bar-low-credits");
    f.disconnect();
}
