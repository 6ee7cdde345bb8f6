// The rack's context menu in the plug-in window on a real X display (Xvfb with a window manager,
// started by tools/run-tests.sh's window check), connected to the stand-in's menu fixture: a
// right click on a strip opens Remove, Clear All and Insert, Insert opens the equipment menu
// with its category submenus and statuses, and a press on a unit inserts it before the strip
// and sends the new rack. Screenshots: build/window-checks/rack-menu-*.png. Skipped without a
// test display.
#include <gtest/gtest.h>

#include "editor/MenuTexts.h"
#include "helpers/EditorWindow.h"
#include "helpers/PresetFiles.h"
#include "helpers/WindowDisplay.h"

using namespace tessivar::test;

namespace
{
ToolRun moveTo (juce::Point<int> p)
{
    return runXdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
}

/** Waits until `count` menu windows are open; the items of the latest. */
std::vector<juce::Component*> openMenu (const juce::Component& owner, size_t count)
{
    std::vector<juce::Component*> items;
    pumpUntil ([&]
               {
                   const auto windows = menuWindows (owner);
                   if (windows.size() < count)
                       return false;
                   items = itemsOf (*windows.back());
                   return ! items.empty();
               },
               5000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    return items;
}
} // namespace

TEST (RackMenuWindowTest, ContextMenuInsertsAUnitBeforeTheStrip)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    EditorWindow f ((juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/equipment-menu.txt").toStdString());
    ASSERT_TRUE (PresetFolders::installStandInFactory());
    ASSERT_TRUE (f.connect());
    f.setRack ({ { 11, 11 }, { 16, 16 } }, 0);
    auto editor = f.open();
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    editor->toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    const auto configures = f.server.recordLinesWith ({ "\"type\":\"CONFIGURE\"" }).size();

    // A right click on the second strip: Remove, Clear All, Insert.
    // On the strip's plate beside the thumbnail: the knob and the switch take their own clicks.
    const auto strip = editor->strips[1]->getScreenBounds().getTopLeft() + juce::Point<int> (10, 52);
    ASSERT_EQ (runXdotool ({ "mousemove", juce::String (strip.x), juce::String (strip.y), "sleep", "0.3", "click", "3" }).exitCode, 0);
    auto items = openMenu (*editor, 1);
    ASSERT_EQ (items.size(), 3u) << "desktop windows: " << juce::Desktop::getInstance().getNumComponents();

    // Insert, then Equalizers: the third of Compressors, Limiters, Equalizers, ...
    ASSERT_EQ (moveTo (items[2]->getScreenBounds().getCentre()).exitCode, 0);
    const auto submenus = openMenu (*editor, 2);
    ASSERT_GE (submenus.size(), 4u);
    EXPECT_TRUE (saveScreen ("rack-menu-insert"));
    // Across to the submenu at the height of the item, then down to Equalizers.
    ASSERT_EQ (moveTo ({ submenus[0]->getScreenBounds().getCentreX(), items[2]->getScreenBounds().getCentreY() }).exitCode, 0);
    ASSERT_EQ (moveTo (submenus[2]->getScreenBounds().getCentre()).exitCode, 0);
    const auto units = openMenu (*editor, 3);
    ASSERT_GE (units.size(), 3u);
    EXPECT_TRUE (saveScreen ("rack-menu-equalizers"));

    // The first equalizer is the free Pultec (12): a press inserts it before the reverb.
    ASSERT_EQ (moveTo ({ units[0]->getScreenBounds().getCentreX(), submenus[2]->getScreenBounds().getCentreY() }).exitCode, 0);
    ASSERT_EQ (moveTo (units[0]->getScreenBounds().getCentre()).exitCode, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("rack-menu-pultec-highlighted"));
    ASSERT_EQ (runXdotool ({ "mousedown", "1" }).exitCode, 0);
    const bool inserted = pumpUntil ([&] { return editor->strips.size() == 3; }, 3000);
    runXdotool ({ "mouseup", "1" });
    ASSERT_TRUE (inserted);
    EXPECT_EQ (editor->strips[1]->getLeftEquipId(), 12);
    EXPECT_EQ (editor->selectedStrip, 1);

    const auto sent = f.server.waitForRecord ({ "\"type\":\"CONFIGURE\"" }, configures + 1);
    ASSERT_EQ (sent.size(), configures + 1);
    EXPECT_NE (sent.back().find ("\"rows\":[[11,11],[12,200],[16,16]]"), std::string::npos) << sent.back();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("rack-menu-after-insert"));

    editor->removeFromDesktop();
    editor.reset();
    f.disconnect();
}
