// The reverb panel as a view of the stored settings: what a built panel sends, its Input Gain
// knob, its LCD knobs' texts, its menus (through a scripted menu runner) and the factory program
// menu, the buttons that follow their parameters, a choice saved at once, and renders of the
// panel at the defaults and after choosing a factory program.
#include "equipment/reverb/BRIC_M7.h"
#include "equipment/reverb/BricFactoryPresets.h"
#include "equipment/reverb/BricStoredSettings.h"
#include "equipment/reverb/BricTexts.h"
#include "helpers/ReverbRecords.h"
#include "helpers/ScriptedRunners.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessivar::test;
using Sent = BricProgramBlocks::Sent;

namespace
{
// Adds a built panel and a scripted menu runner to ReverbUnits. The view is built when a first
// unit exists; otherwise panel stays null, so each test asserts on it before use.
struct ReverbPanel : ReverbUnits
{
    ReverbPanel()
    {
        if (first != nullptr)
        {
            view = std::make_unique<RenderProbe> (probe (first));
            panel = dynamic_cast<BRIC_M7*> (view->panel.get());
        }
    }

    /** Ticks until the road has nothing marked, then forgets what the stand-in got so far. */
    size_t drainTicks()
    {
        // The empty body is intended: tick() itself sends a marked block and reports which one.
        // Building a panel marks both blocks, so tests that look for a later mark must drain these
        // first.
        while (road->tick() != Sent::nothing) {}
        // The returned count is the baseline for later waits: a test that expects one more block
        // waits for this number plus one.
        return waitForBlocks (f, first->id, 0).size();
    }

    /** Clicks a menu button; the scripted runner answers with `result`. */
    void choose (int control, int result)
    {
        // The answer has to be queued before the click, because the menu asks the runner for it.
        // triggerClick() only posts a message, so neither the menu nor its answer happens until
        // messages are pumped.
        runner.script (result);
        panel->getMenuButton (control)->triggerClick();
        pumpMessages (30);
    }

    // Declared before view, so it is constructed earlier and destroyed later than the panel that
    // may use it.
    ScriptedMenuRunner runner;
    std::unique_ptr<RenderProbe> view;
    // Borrowed from view, which owns the panel. It dangles once view is reset, so a test that does
    // so must also set this to null.
    BRIC_M7* panel = nullptr;
};

// Counts the leaves of a menu tree by recursion. An item with a submenu adds its submenu's count
// and nothing for itself, and its own enabled flag is not consulted: a submenu of three items with
// one enabled adds 3, or 1 with enabledOnly.
int countItems (const std::vector<RecordedMenuItem>& items, bool enabledOnly)
{
    int n = 0;
    for (const auto& item : items)
        n += item.hasSubMenu ? countItems (item.subMenu, enabledOnly) : (! enabledOnly || item.enabled ? 1 : 0);
    return n;
}
} // namespace

TEST (ReverbPanelTest, ABuiltPanelSendsBothBlocksOnTheNextTwoTicks)
{
    ReverbPanel s;
    ASSERT_TRUE (s.installed && s.connected);
    ASSERT_NE (s.panel, nullptr);
    ASSERT_NE (s.panel->getRoad(), nullptr);
    const int id = s.first->id;

    // Settling first gives the checks below their meaning: anything sent during the build would
    // have arrived by now. Building marks the blocks but leaves the sending to the ticks.
    UnitsServer::settle();
    EXPECT_TRUE (recordedBlocks (s.f, id).empty());
    EXPECT_TRUE (s.f.controlRecords (id).empty());

    // One block leaves per tick, system before preset, and sending clears the mark, so the third
    // tick finds nothing.
    EXPECT_EQ (s.road->tick(), Sent::systemBlock);
    EXPECT_EQ (s.road->tick(), Sent::presetBlock);
    EXPECT_EQ (s.road->tick(), Sent::nothing);

    const auto blocks = waitForBlocks (s.f, id, 2);
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[0].verdict, "system");
    EXPECT_EQ (blocks[0].crc(), "03040101");
    const auto& templ = BricBlockFormat::bricSystemDefault();
    // Compares the 64 bytes from 8 to 71 with the system template; the bytes before and after that
    // range are not covered here.
    EXPECT_TRUE (std::equal (templ.begin() + 8, templ.begin() + 72, blocks[0].bytes.begin() + 8));
    EXPECT_EQ (blocks[1].verdict, "preset");
    EXPECT_EQ (blocks[1].crc(), "00080106");
    // With the default settings stored, the preset block equals the first factory program's block
    // byte for byte.
    EXPECT_EQ (blocks[1].bytes, bricFactoryPresets().front().block());
}

TEST (ReverbPanelTest, TheRealTimerDeliversABuiltPanelsBlocks)
{
    // Uses ReverbUnits directly so that the road's own timer can be switched on before the panel
    // is built. The ticks here come from that timer through the message loop, not from calls in
    // the test.
    ReverbUnits s;
    ASSERT_TRUE (s.installed && s.connected && s.road != nullptr);
    s.road->setTicking (true);
    auto probe = s.probe (s.first);
    pumpMessages (3200);
    const auto blocks = waitForBlocks (s.f, s.first->id, 2);
    // Exactly two blocks after the whole pumping time also shows that the timer does not send a
    // block again once its mark is cleared.
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[0].verdict, "system");
    EXPECT_EQ (blocks[1].verdict, "preset");
    EXPECT_EQ (blocks[0].crc(), "03040101");
    EXPECT_EQ (blocks[1].crc(), "00080106");
}

TEST (ReverbPanelTest, InputGainOnThePanelGoesOutAtOnceAndMarksNoBlock)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    // Clears the marks left by building the panel, which would otherwise make the check for
    // unmarked blocks fail.
    s.drainTicks();
    auto* gain = s.panel->getSlider (0);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getValue(), 2.0);
    // The knob starts at 2, so each of these values is a real change; a slider does not notify
    // when set to the value it already has. Synchronous notification handles each value inside its
    // own call, giving three records rather than one for the last value.
    for (double v : { 3.0, 4.0, 5.0 })
        gain->setValue (v, juce::sendNotificationSync);
    EXPECT_FALSE (s.road->isSystemMarked() || s.road->isPresetMarked());

    // The comma after the id makes the match exact: without it, id 1 would also match a record for
    // id 12.
    const auto records = s.f.server.waitForRecord ({ "\"type\":\"SET_CONTROL\"", "\"equip_id\":" + std::to_string (s.first->id) + "," }, 3);
    ASSERT_EQ (records.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (ProcessorServer::field (records[i], "ctrl_id"), 0.0);
        EXPECT_EQ (ProcessorServer::field (records[i], "value"), 3.0 + (double) i);
    }
}

TEST (ReverbPanelTest, LcdKnobsShowTheirValuesText)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    // The values are plain parameter values, used as positions counted from 0 in the knob's list
    // of texts. Modulation at 3 therefore shows the fourth text, which happens to read "2".
    const struct
    {
        int control;
        float value;
        const char* text;
    } cases[] = {
        { 1, 3.0f, "2" },          // Modulation: the fourth text
        { 4, 6.0f, "-14dB" },      // VLF
        { 7, 70.0f, "Full" },      // Early Rolloff
        { 16, 0.0f, "Off" },       // Wet Mix: the text, never the device value
        { 16, 2.0f, "-59.0 dB" },
        { 17, 67.0f, "Full" },     // Dry Mix
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The change comes from the parameter side, not from the knob, and the label is read after
        // pumping so that the panel has had time to follow.
        s.automate (c.control, c.value);
        pumpMessages (10);
        EXPECT_EQ (s.panel->getKnob (c.control)->getLabel().getText(), c.text);
    }
}

TEST (ReverbPanelTest, MenuChoicesStoreTheirSettingAndMarkTheirBlock)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    // Menu item ids start at 1 because 0 means dismissed, so the stored value is the id minus 1:
    // item 137 stores 136. A two-byte setting is sent as two 4-bit halves, high half first: 136 is
    // 8 * 16 + 8, 35 is 2 * 16 + 3 and 112 is 7 * 16 + 0.
    const struct
    {
        int control;
        int result;
        Sent block;
        int dataByte;
        int high, low;   // -1: a one-byte setting
        int stored;
        const char* text;
    } cases[] = {
        { BRIC_M7::reverbTimeControl, 137, Sent::presetBlock, 12, 8, 8, 136, "30.00 Sec " },
        { BRIC_M7::reverbTimeControl, 1, Sent::presetBlock, 12, 0, 0, 0, "0.20 Sec " },
        { BRIC_M7::preDelayControl, 36, Sent::presetBlock, 16, 2, 3, 35, "100 mSec" },
        { BRIC_M7::delayTimeControl, 113, Sent::presetBlock, 46, 7, 0, 112, "996 mSec" },
        { BRIC_M7::audioFormatControl, 3, Sent::systemBlock, 5, -1, 2, 2, "Mono R" },
        { BRIC_M7::audioFormatControl, 3, Sent::systemBlock, 5, -1, 2, 2, "Mono R" },   // the shown item again
        { BRIC_M7::delayTimeControl, 113, Sent::presetBlock, 46, 7, 0, 112, "996 mSec" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.control) + " item " + std::to_string (c.result));
        // Each case starts with no marks, so the block ticked out below comes from this choice
        // alone. This matters for the repeated audio format, where choosing the item already shown
        // must still mark its block.
        s.drainTicks();
        const auto before = recordedBlocks (s.f, s.first->id).size();
        s.choose (c.control, c.result);
        EXPECT_EQ ((int) s.stored (c.control), c.stored);
        EXPECT_EQ (s.panel->getMenuButton (c.control)->getButtonText(), c.text);
        EXPECT_EQ (s.road->tick(), c.block);
        EXPECT_EQ (s.road->tick(), Sent::nothing);
        const auto blocks = waitForBlocks (s.f, s.first->id, before + 1);
        ASSERT_EQ (blocks.size(), before + 1);
        const auto& sent = blocks.back();
        EXPECT_EQ (sent.verdict, c.block == Sent::systemBlock ? "system" : "preset");
        if (c.high >= 0)
        {
            EXPECT_EQ (sent.dataByte ((size_t) c.dataByte), c.high);
        }
        // The low half follows the high one, so Reverb Time is read from data bytes 12 and 13. A
        // one-byte setting has its whole value at dataByte itself, as the audio format has at 5.
        EXPECT_EQ (sent.dataByte ((size_t) c.dataByte + (c.high >= 0 ? 1 : 0)), c.low);
    }

    // A dismissal stores, sends and logs nothing, and shows the stored choice again.
    for (int control : { (int) BRIC_M7::reverbTimeControl, (int) BRIC_M7::preDelayControl, (int) BRIC_M7::delayTimeControl,
                         (int) BRIC_M7::audioFormatControl, (int) BRIC_M7::factoryPresetControl })
    {
        SCOPED_TRACE (control);
        s.drainTicks();
        auto* button = s.panel->getMenuButton (control);
        const auto shown = button->getButtonText();
        const auto stored = s.stored (control);
        // The log already holds lines from the choices above, so the total over these four
        // prefixes is compared before and after, not with zero.
        const auto logged = s.f.log.countStartingWith (BricText::userSelectedPreset)
                            + s.f.log.countStartingWith (BricText::setNewPreset)
                            + s.f.log.countStartingWith (" send midi") + s.f.log.countStartingWith (" set control");
        // A text the panel would not show by itself: finding the old one again proves that the
        // dismissal rewrote the button.
        button->setButtonText ("elsewhere");
        s.choose (control, 0);
        EXPECT_EQ (button->getButtonText(), shown);
        EXPECT_EQ (s.stored (control), stored);
        EXPECT_EQ (s.road->tick(), Sent::nothing);
        EXPECT_EQ (s.f.log.countStartingWith (BricText::userSelectedPreset) + s.f.log.countStartingWith (BricText::setNewPreset)
                       + s.f.log.countStartingWith (" send midi") + s.f.log.countStartingWith (" set control"),
                   logged);
    }
}

TEST (ReverbPanelTest, TheFactoryMenuOffersTheKnownProgramsAndLoadsOne)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    s.drainTicks();
    // Moves Wet Mix off its default, so that finding 30 after the program is loaded shows it was
    // kept and not merely reset. The drain that follows removes any mark this change made.
    s.automate (16, 30.0f);   // Wet Mix: a program leaves it as it is
    s.drainTicks();

    s.choose (BRIC_M7::factoryPresetControl, 213);
    ASSERT_EQ (s.runner.requests.size(), 1u);
    const auto& items = s.runner.requests[0].items;
    ASSERT_EQ (items.size(), 12u);
    EXPECT_EQ (items[10].text, "Spaces  ");
    // Of 236 programs in the 12 top-level entries, 5 can be chosen; the rest are listed but
    // disabled.
    EXPECT_EQ (countItems (items, false), 236);
    EXPECT_EQ (countItems (items, true), 5);
    EXPECT_EQ (items[10].subMenu[15].text, "Europa         ");
    EXPECT_EQ (items[10].subMenu[15].id, 213);
    EXPECT_TRUE (items[10].subMenu[15].enabled);

    // Item 213 loads program 212, and its settings are written to the stored parameters one by
    // one. The stored number and both log lines carry 212, not the item id.
    EXPECT_EQ ((int) s.stored (1), 11);     // Modulation
    EXPECT_EQ ((int) s.stored (18), 131);   // Reverb Time
    EXPECT_EQ ((int) s.stored (5), 30);     // Size
    EXPECT_EQ ((int) s.stored (22), 212);
    EXPECT_EQ ((int) s.stored (16), 30);
    EXPECT_TRUE (s.f.log.contains (BricText::userSelectedPreset + std::string ("212")));
    EXPECT_TRUE (s.f.log.contains (BricText::setNewPreset + std::string ("212")));
    // The menu texts are padded with spaces, while the button joins the group and program names
    // without that padding, leaving one space at the end.
    EXPECT_EQ (s.panel->getMenuButton (BRIC_M7::factoryPresetControl)->getButtonText(), "Spaces: Europa ");
    EXPECT_EQ (s.panel->getMenuButton (BRIC_M7::reverbTimeControl)->getButtonText(), s.panel->getReverbTimeTexts()[131]);
    EXPECT_EQ (s.panel->getKnob (1)->getLabel().getText(), "High");

    // However many settings the program changed, they share one mark and leave in a single preset
    // block.
    EXPECT_EQ (s.road->tick(), Sent::presetBlock);
    EXPECT_EQ (s.road->tick(), Sent::nothing);
    const auto blocks = waitForBlocks (s.f, s.first->id, 1);
    ASSERT_FALSE (blocks.empty());
    EXPECT_EQ (blocks.back().bytes, findFactoryPreset (212)->block());
    EXPECT_EQ (blocks.back().dataByte (23), 11);

    pumpMessages (300);   // the click's flash is over
    s.view->render ("reverb-europa");
}

TEST (ReverbPanelTest, AStoredProgramWithoutKnownSettingsSendsItsNameWithTheStoredSettings)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    const auto before = s.drainTicks();
    // Automation stores the program number directly, so there is no offset of 1 as with menu
    // items.
    s.automate (22, 231.0f);
    s.automate (5, 30.0f);
    pumpMessages (10);
    EXPECT_EQ (s.panel->getMenuButton (BRIC_M7::factoryPresetControl)->getButtonText(), "Spaces 2: lce House ");
    EXPECT_EQ (s.road->tick(), Sent::presetBlock);
    const auto blocks = waitForBlocks (s.f, s.first->id, before + 1);
    ASSERT_EQ (blocks.size(), before + 1);
    const auto& sent = blocks.back();
    EXPECT_EQ (sent.verdict, "preset");
    // The sent name is spelled differently from the button text above, which starts with a
    // lowercase L. The two expectations come from separate texts and must not be made alike.
    EXPECT_EQ (sent.name(), "Ice House");
    // Decodes each mapped setting from the sent bytes and compares it with the store by name, so
    // the block must carry the stored settings, including the Size of 30 set above.
    for (int i = 0; i < BricBlockFormat::numPresetSettings; ++i)
    {
        const auto& info = BricBlockFormat::settingMap()[(size_t) i];
        EXPECT_EQ (BricBlockFormat::readSetting (sent.bytes.data(), info),
                   BricStoredSettings::get (s.f.store(), info.name)) << info.name;
    }
}

TEST (ReverbPanelTest, AnAnswerAfterThePanelIsGoneTouchesNothing)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    s.drainTicks();
    // Nothing is scripted, so both menus stay open as pending requests that can be answered after
    // the panel is destroyed.
    s.panel->getMenuButton (BRIC_M7::factoryPresetControl)->triggerClick();
    s.panel->getMenuButton (BRIC_M7::reverbTimeControl)->triggerClick();
    pumpMessages (20);
    ASSERT_EQ (s.runner.requests.size(), 2u);
    s.view.reset();
    s.panel = nullptr;
    EXPECT_TRUE (s.runner.answer (213));
    EXPECT_TRUE (s.runner.answer (137));
    pumpMessages (30);
    // Both parameters keep their defaults; answers that still reached the panel would have stored
    // 212 and 136. With the marks drained earlier, a silent tick shows that nothing was marked
    // either.
    EXPECT_EQ ((int) s.stored (22), 0);
    EXPECT_EQ ((int) s.stored (18), 12);
    EXPECT_EQ (s.road->tick(), Sent::nothing);
}

// A choice is heard by the parameter store at once, so a project saved right after it keeps it.
TEST (ReverbPanelTest, AChoiceSavedAtOnceIsRestored)
{
    // Lives outside the inner scope, so the first processor and its panel are gone before a second
    // one restores the state.
    juce::MemoryBlock state;
    {
        ReverbPanel s;
        ASSERT_NE (s.panel, nullptr);
        s.choose (BRIC_M7::reverbTimeControl, 137);
        // The program is chosen after the reverb time and overwrites it. The restored time is
        // therefore the program's own, the first of its settings, and not the 136 stored by the
        // choice before.
        s.choose (BRIC_M7::factoryPresetControl, 70);
        s.f.processor.getStateInformation (state);
    }
    ProcessorServer g;
    g.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ ((int) g.plainValue ("BRIC_M7_1", 22), 69);
    EXPECT_EQ ((int) g.plainValue ("BRIC_M7_1", 18), findFactoryPreset (69)->settings->at (0));
}

TEST (ReverbPanelTest, MenuButtonsFollowTheirParametersAndNeverWriteThem)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    auto* button = s.panel->getMenuButton (BRIC_M7::delayTimeControl);
    EXPECT_FALSE (button->getToggleState());
    s.automate (BRIC_M7::delayTimeControl, 100.0f);
    pumpMessages (10);
    EXPECT_TRUE (button->getToggleState());
    EXPECT_EQ (button->getButtonText(), s.panel->getDelayTimeTexts()[100]);
    // Following a parameter updates the button's text and lit state without opening its menu.
    EXPECT_TRUE (s.runner.requests.empty());
    EXPECT_EQ ((int) s.stored (BRIC_M7::delayTimeControl), 100);

    // A click that ends in a dismissal must leave the button lit, since its state follows the
    // stored value of 100 and not the click.
    s.runner.script (0);
    button->triggerClick();
    pumpMessages (30);
    EXPECT_EQ (s.runner.requests.size(), 1u);
    EXPECT_EQ ((int) s.stored (BRIC_M7::delayTimeControl), 100);
    EXPECT_TRUE (button->getToggleState());
}

TEST (ReverbPanelTest, RendersAtTheDefaults)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    const auto& image = s.view->render ("reverb-defaults");
    EXPECT_EQ (image.getWidth(), 960);
    EXPECT_EQ (s.panel->getMenuButton (BRIC_M7::factoryPresetControl)->getButtonText(), "Ambience: Large Ambience ");
    EXPECT_EQ (s.panel->getMenuButton (BRIC_M7::reverbTimeControl)->getButtonText(), s.panel->getReverbTimeTexts()[12]);
    EXPECT_EQ (s.panel->getMenuButton (BRIC_M7::audioFormatControl)->getButtonText(), "Stereo");
    EXPECT_EQ (s.panel->getKnob (16)->getLabel().getText(), "Full");

    // Every knob is one frame wide and 20 pixels taller, at its place, inside the plate.
    const auto plate = s.panel->getBackground().getBounds();
    // Knobs are numbered from 1 here; control 0 is Input Gain, which the tests reach through
    // getSlider().
    for (int control = 1; control <= BRIC_M7::numKnobs; ++control)
    {
        auto* knob = s.panel->getKnob (control);
        EXPECT_EQ (knob->getWidth(), knob->getFrameWidth());
        EXPECT_EQ (knob->getHeight(), knob->getFrameHeight() + 20);
        EXPECT_TRUE (plate.contains (knob->getBounds())) << control;
    }
    // The controls have fixed places that do not scale with the panel: knob 15 stays at x 754,
    // beyond the new width of 500.
    s.panel->setSize (500, 200);
    EXPECT_EQ (s.panel->getMenuButton (BRIC_M7::factoryPresetControl)->getBounds(), juce::Rectangle<int> (160, 37, 330, 25));
    EXPECT_EQ (s.panel->getKnob (15)->getBounds().getPosition(), juce::Point<int> (754, 161));
}

// Blocks marked while a panel lived still leave once it is gone.
TEST (ReverbPanelTest, BlocksMarkedBeforeThePanelGoesStillLeave)
{
    ReverbPanel s;
    ASSERT_NE (s.panel, nullptr);
    // The panel is destroyed before any tick, with both blocks still marked. The marks are held by
    // the road, which belongs to the units and outlives the panel, so the ticks below can still
    // send them.
    s.view.reset();
    s.panel = nullptr;
    EXPECT_EQ (s.road->tick(), Sent::systemBlock);
    EXPECT_EQ (s.road->tick(), Sent::presetBlock);
    const auto blocks = waitForBlocks (s.f, s.first->id, 2);
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[1].name(), "Large Ambience");
}
