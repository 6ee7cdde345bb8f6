// The preset name field of a title bar on a real X display (Xvfb with a window manager, started
// by tools/run-tests.sh's window check): Return and a focus change store the typed name, Escape
// stores nothing. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "helpers/ArtworkProbe.h"
#include "helpers/EngineTestTable.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/PresetFiles.h"
#include "helpers/WindowDisplay.h"
#include "panels/ModelPanel.h"
#include "rack/SingleTitleComp.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"

using namespace tessivar::test;

TEST (TitlePresetsWindowTest, ReturnAndFocusLossStoreEscapeDoesNot)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    installTestArtwork();
    keepWebServiceLocal();
    // The list starts with no presets, so each name found later was stored by one of the cases
    // below.
    PresetFolders::writeUser ("<Top><Equipment/></Top>");
    MainProcessor processor (juce::PluginHostType::UnknownHost);
    auto panel = EquipComp::create<ModelPanel> (processor.getPanelContext(), Equip::create (11, "UA_1176", "UA_1176_1", 0),
                                                EngineTestTable::background, EngineTestTable::get());
    SingleTitleComp bar (0, &processor.getSession(), panel);
    bar.setName ("Title Presets");
    bar.setBounds (40, 40, 1230, 351);
    bar.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    bar.setVisible (true);
    bar.toFront (true);
    // The last case moves keyboard focus, which JUCE gives only to a component that is showing.
    ASSERT_TRUE (pumpUntil ([&] { return bar.isShowing(); }, 5000));

    // Reads the panel's presets afresh on each call, in order and with duplicates kept.
    auto names = [&] {
        juce::StringArray found;
        for (auto* p : panel->getUserUnitPresets()->getChildIterator())
            found.add (p->getStringAttribute ("name"));
        return found;
    };
    struct Case
    {
        const char* name;
        std::function<void (juce::TextEditor&)> close;
        juce::StringArray stored;
    };
    // The cases share one bar and one preset list, so the expected names add up: Return stores the
    // first "Typed", Escape leaves that one alone, and the focus change adds a second of the same
    // name. Reordering the cases changes the expected lists.
    const Case cases[] = {
        { "Return", [] (juce::TextEditor& e) { e.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, { "Typed" } },
        { "Escape", [] (juce::TextEditor& e) { e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, { "Typed" } },
        { "focus elsewhere", [&] (juce::TextEditor&) { bar.presetSelector.grabKeyboardFocus(); }, { "Typed", "Typed" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bar.buttonClicked (&bar.saveButton);
        ASSERT_TRUE (bar.presetNameLabel.isVisible());
        auto* editor = bar.presetNameLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "");
        // False sets the text without sending a change message, so only the way of closing differs
        // between cases.
        editor->setText ("Typed", false);
        c.close (*editor);
        // The label deletes its editor on closing, so the pointer must not be used from here on.
        ASSERT_TRUE (pumpUntil ([&] { return bar.presetNameLabel.getCurrentTextEditor() == nullptr; }, 3000));
        // The condition is never true, so this runs messages for the full 50 ms and a late or
        // second store would show in the names.
        pumpUntil ([] { return false; }, 50);
        EXPECT_FALSE (bar.presetNameLabel.isVisible());
        EXPECT_EQ (names(), c.stored);
        EXPECT_EQ (bar.presetSelector.getText(), "");
    }
    bar.removeFromDesktop();
}
