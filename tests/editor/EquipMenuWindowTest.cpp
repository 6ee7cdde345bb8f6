// The equipment menu on a real X display (Xvfb with a window manager, started by
// tools/run-tests.sh's window check): its items are chosen by the mouse press alone, a disabled
// one ignores the press, and a category submenu opens with each unit's status. Skipped when no
// test display is set.
#include <gtest/gtest.h>

#include "ClientAudioMsgs.h"
#include "editor/EquipMenu.h"
#include "editor/MenuItem.h"
#include "editor/MenuTexts.h"
#include "helpers/WindowDisplay.h"
#include "ui/MenuRunner.h"

#include <optional>

using namespace tessivar::test;

namespace
{
// Feeds the unit its status as a server message would, through applyStatus. state and inUse are
// raw enum numbers cast without a check, so pass values the message defines; available goes to
// Equip::create and is independent of them.
std::shared_ptr<Equip> makeUnit (int id, const juce::String& model, const juce::String& longName, const juce::String& category,
                                 int state, int inUse, double minPerCredit, bool available = true)
{
    auto u = Equip::create (id, model, model + "_1", 0, 2, available);
    u->longName = longName;
    u->category = category;
    ClientAudio::equip_status s;
    s.set_equip_id (id);
    s.set_state (static_cast<ClientAudio::equip_status::equip_state_e> (state));
    s.set_in_use (static_cast<ClientAudio::equip_status::equip_use_e> (inUse));
    s.set_min_per_credit (minPerCredit);
    u->applyStatus (s);
    return u;
}

} // namespace

TEST (EquipMenuWindowTest, ChosenOnPressIgnoredWhenDisabled)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    OwnerWindow owner ("Menu Owner", { 60, 60, 600, 500 }, juce::Colour (0xff303030));
    // The mouse steps below work in real screen coordinates, so the owner has to be on screen
    // before a menu opens over it.
    ASSERT_TRUE (owner.waitUntilShown());

    juce::PopupMenu menu;
    auto add = [&menu] (int id, std::shared_ptr<Equip> unit)
    {
        auto item = std::make_unique<MenuItem> (unit->longName, unit);
        // Read before the call, because the item is moved into addItem and C++ doesn't fix the
        // order in which arguments are evaluated.
        const bool choosable = item->isChoosable();
        EquipMenu::addItem (menu, id, std::move (item), unit->longName, choosable);
    };
    // The ids differ from the unit ids (1011 for unit 11), so the result checked at the end is the
    // menu's id and not the unit's.
    add (1011, makeUnit (11, "UA_1176", "UA 1176LN", "compressor", 6, 0, 40));
    add (1018, makeUnit (18, "TT_CL1B", "Tube-Tech CL 1B", "compressor", 5, 0, 0, false));
    // Empty means the callback hasn't run, which a plain int couldn't tell from a menu dismissed
    // with 0. The callback writes here by reference, so this must outlive the menu.
    std::optional<int> result;
    MenuRunner::showAsync (owner, menu, juce::PopupMenu::Options().withTargetScreenArea ({ 150, 150, 1, 1 }),
                           [&result] (int r) { result = r; });

    // Borrowed pointers into the open menu's window; they are valid while that menu stays open.
    std::vector<juce::Component*> items;
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                const auto windows = menuWindows (owner);
                                if (windows.empty())
                                    return false;
                                items = itemsOf (*windows.back());
                                return items.size() >= 2;
                            },
                            5000));
    const auto enabled = items[0]->getScreenBounds().getCentre();
    const auto disabled = items[1]->getScreenBounds().getCentre();

    // A full click on the disabled item: the menu stays open and nothing is chosen.
    ASSERT_TRUE (focusMenuWindow (windowOf (*items[1])));
    EXPECT_EQ (runXdotool ({ "mousemove", juce::String (disabled.x), juce::String (disabled.y), "sleep", "0.4", "click", "1" }).exitCode, 0);
    // Nothing should happen, so there is no condition to poll for; the loop runs a fixed half
    // second to give a wrong choice time to arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_FALSE (result.has_value());
    EXPECT_FALSE (menuWindows (owner).empty());

    // Over the enabled item: highlighted black; the press alone chooses it.
    EXPECT_EQ (runXdotool ({ "mousemove", juce::String (enabled.x), juce::String (enabled.y) }).exitCode, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_TRUE (saveScreen ("equip-menu-items"));
    ASSERT_TRUE (focusMenuWindow (windowOf (*items[0])));
    // The button goes down and stays down, so a result that arrives before the mouseup can't come
    // from the release.
    EXPECT_EQ (runXdotool ({ "mousedown", "1" }).exitCode, 0);
    // Kept in a variable instead of asserted here: a failed ASSERT would return before the mouseup
    // and leave the button held on the display for later tests.
    const bool chosen = pumpUntilClickHeard ([&] { return result.has_value(); }, 3000);
    runXdotool ({ "mouseup", "1" });
    ASSERT_TRUE (chosen);
    EXPECT_EQ (*result, 1011);
}

TEST (EquipMenuWindowTest, CategorySubmenuShowsStatuses)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    OwnerWindow owner ("Menu Owner", { 60, 60, 600, 500 }, juce::Colour (0xff303030));
    ASSERT_TRUE (owner.waitUntilShown());

    EquipMenu::Sources sources;
    sources.serverName = "Stand-in Audio Server";
    // Ids 11 to 17 have "compressor" in their category, two of them as "compressor limiter"; 18 is
    // the reverb that must stay out of the submenu. Ids must be unique, since they are the map's
    // keys.
    for (auto u : { makeUnit (11, "UA_1176", "UA 1176LN (#1)", "compressor limiter", 6, 0, 40),
                    makeUnit (12, "UA_1176", "UA 1176LN (#2)", "compressor limiter", 5, 0, 0),
                    makeUnit (13, "UA_LA2A", "Teletronix LA-2A", "compressor", 4, 0, 0),
                    makeUnit (14, "SSL_GCOMP", "SSL G Bus Compressor", "compressor", 5, 2, 2),
                    makeUnit (15, "DBX_165A", "dbx 165A", "compressor", 5, 1, 2),
                    makeUnit (16, "TT_CL1B", "Tube-Tech CL 1B", "compressor", 5, 0, 0, false),
                    makeUnit (17, "ZZ_PROTO", "Prototype unit", "compressor", 5, 0, 0),
                    makeUnit (18, "BRIC_M7", "Bricasti M7", "reverb", 6, 0, 0) })
        sources.equipment[u->id] = u;
    // Sources keeps a plain pointer to this element, so it is declared in the test's own scope and
    // outlives the append call.
    juce::XmlElement user ("Top");
    sources.userRoot = &user;
    EquipMenu::IdTable a, b, c;
    juce::PopupMenu menu;
    // Takes the first place, which puts the first category at items[1] below.
    menu.addItem (1, MenuTexts::clearAll, true);
    EquipMenu::append (menu, sources, { a, b, c });

    std::optional<int> result;
    MenuRunner::showAsync (owner, menu, juce::PopupMenu::Options().withTargetScreenArea ({ 120, 120, 1, 1 }),
                           [&result] (int r) { result = r; });
    std::vector<juce::Component*> items;
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                const auto windows = menuWindows (owner);
                                if (windows.empty())
                                    return false;
                                items = itemsOf (*windows.back());
                                return items.size() >= 2;
                            },
                            5000));
    // Hover "Compressors" (the item under "Clear All") until its submenu opens.
    const auto compressors = items[1]->getScreenBounds().getCentre();
    EXPECT_EQ (runXdotool ({ "mousemove", juce::String (compressors.x), juce::String (compressors.y) }).exitCode, 0);
    // An open submenu is a second menu window, so two windows mean the hover worked; the newest is
    // taken from the back of the list.
    ASSERT_TRUE (pumpUntil ([&] { return menuWindows (owner).size() >= 2; }, 3000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    const auto sub = itemsOf (*menuWindows (owner).back());
    // Seven of the eight units: 11 to 17, including the unavailable 16 and both units of the same
    // model.
    ASSERT_EQ (sub.size(), 7u);
    EXPECT_GE (sub[0]->getWidth(), MenuItem::width);
    EXPECT_TRUE (saveScreen ("equip-menu-compressors"));

    ASSERT_TRUE (focusMenuWindow (windowOf (*sub[0])));
    EXPECT_EQ (runXdotool ({ "key", "Escape" }).exitCode, 0);
    // Lets the callback run while result still exists. The outcome isn't asserted, as this step
    // just closes the menu.
    pumpUntil ([&] { return result.has_value(); }, 3000);
}
