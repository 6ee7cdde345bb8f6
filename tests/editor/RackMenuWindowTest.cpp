// The rack's context menu in the plug-in window on a real X display (Xvfb with a window manager,
// started by tools/run-tests.sh's window check), connected to the stand-in's menu fixture: a
// right click on a strip opens Remove, Clear All and Insert, Insert opens the equipment menu
// with its category submenus and statuses, and a press on a unit inserts it before the strip
// and sends the new rack; then the rack presets' submenus, made as they are shown, list a user
// preset inside a category, and a press on it recalls it. Screenshots:
// build/window-checks/rack-menu-*.png. Skipped without a test display.
#include <gtest/gtest.h>

#include "editor/MenuItem.h"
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

/** Moves across from an open item to its submenu at the item's height, then onto the submenu's
    item, as a user does (a diagonal move would pass over the items between). */
bool moveInto (const juce::Component& openItem, const juce::Component& target)
{
    return moveTo ({ target.getScreenBounds().getCentreX(), openItem.getScreenBounds().getCentreY() }).exitCode == 0
           && moveTo (target.getScreenBounds().getCentre()).exitCode == 0;
}

/** The name shown by a menu window's item drawn by the equipment menu's item component. */
juce::String nameOf (const juce::Component& item)
{
    for (auto* child : item.getChildren())
        if (auto* drawn = dynamic_cast<const MenuItem*> (child))
            return drawn->getNameLabel().getText();
    return {};
}
} // namespace

TEST (RackMenuWindowTest, ContextMenuInsertsAUnitBeforeTheStrip)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    EditorWindow f ((juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/equipment-menu.txt").toStdString());
    ASSERT_TRUE (PresetFolders::installStandInFactory());
    PresetFolders::writeUser (R"(<Top><Server name="Stand-in Audio Server"><RackPresets>
                                 <Category name="Window check"><Preset name="Neve alone"><Single name="NEVE_1057_1" id="14"/></Preset></Category>
                                 </RackPresets></Server></Top>)");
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
    ASSERT_TRUE (clickOnScreenAt (*editor->strips[1], { 10, 52 }, 3));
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
    ASSERT_TRUE (focusMenuWindow (windowOf (*units[0])));
    ASSERT_EQ (runXdotool ({ "mousedown", "1" }).exitCode, 0);
    const bool inserted = pumpUntilClickHeard ([&] { return editor->strips.size() == 3; }, 3000);
    runXdotool ({ "mouseup", "1" });
    ASSERT_TRUE (inserted);
    EXPECT_EQ (editor->strips[1]->getLeftEquipId(), 12);
    EXPECT_EQ (editor->selectedStrip, 1);

    const auto sent = f.server.waitForRecord ({ "\"type\":\"CONFIGURE\"" }, configures + 1);
    ASSERT_EQ (sent.size(), configures + 1);
    EXPECT_NE (sent.back().find ("\"rows\":[[11,11],[12,200],[16,16]]"), std::string::npos) << sent.back();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("rack-menu-after-insert"));

    // Insert, Presets (the last entry), User, the category: each submenu made as it opens.
    ASSERT_TRUE (clickOnScreenAt (*editor->strips[2], { 10, 52 }, 3));
    items = openMenu (*editor, 1);
    ASSERT_EQ (items.size(), 3u);
    ASSERT_EQ (moveTo (items[2]->getScreenBounds().getCentre()).exitCode, 0);
    const auto equipment = openMenu (*editor, 2);
    ASSERT_GE (equipment.size(), 2u);
    ASSERT_TRUE (moveInto (*items[2], *equipment.back()));
    const auto kinds = openMenu (*editor, 3);
    ASSERT_EQ (kinds.size(), 2u); // Factory (nothing for this server), User
    ASSERT_TRUE (moveInto (*equipment.back(), *kinds[1]));
    const auto userLevel = openMenu (*editor, 4);
    ASSERT_EQ (userLevel.size(), 2u); // "Add/Remove...", the category
    ASSERT_TRUE (moveInto (*kinds[1], *userLevel[1]));
    const auto category = openMenu (*editor, 5);
    ASSERT_EQ (category.size(), 2u); // "Add/Remove...", the preset
    EXPECT_EQ (nameOf (*category[1]), "Neve alone");
    ASSERT_TRUE (moveInto (*userLevel[1], *category[1]));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("rack-menu-user-preset"));

    // The Neve alone is not in the rack: the recall builds the rack of the preset and sends it.
    ASSERT_TRUE (focusMenuWindow (windowOf (*category[1])));
    ASSERT_EQ (runXdotool ({ "mousedown", "1" }).exitCode, 0);
    const bool recalled = pumpUntilClickHeard ([&] { return editor->strips.size() == 1; }, 3000);
    runXdotool ({ "mouseup", "1" });
    ASSERT_TRUE (recalled);
    EXPECT_EQ (editor->strips[0]->getLeftEquipId(), 14);
    const auto resent = f.server.waitForRecord ({ "\"type\":\"CONFIGURE\"" }, configures + 2);
    ASSERT_EQ (resent.size(), configures + 2);
    EXPECT_NE (resent.back().find ("\"rows\":[[14,200]]"), std::string::npos) << resent.back();

    editor->removeFromDesktop();
    editor.reset();
    f.disconnect();
}
