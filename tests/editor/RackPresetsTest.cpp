// Rack presets in the window over a stand-in audio server, with the hand-written preset files of
// tests/editor/rack-presets/: the "Factory" and "User" submenus (ids, items, statuses, tables),
// their limits and the checks of the entries read from the files, what a chosen entry does, and
// the recall table: parameters only, a rebuild, the slots of the strips built and the refusals.
#include <gtest/gtest.h>

#include "editor/ManageMenuDialog.h"
#include "editor/MenuItem.h"
#include "editor/MenuTexts.h"
#include "editor/RackPresetMenu.h"
#include "editor/SubMenuItem.h"
#include "editor/top/TopTexts.h"
#include "helpers/PresetWindow.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/SlowBuild.h"
#include "params/PanelParams.h"

#include <optional>

using namespace tessivar::test;

namespace
{
using Rows = std::vector<std::pair<int, int>>;

/** One recorded item as "text id enabled status", a submenu as "text [ ... ]". */
juce::String describe (const std::vector<RecordedMenuItem>& items)
{
    juce::StringArray parts;
    for (const auto& i : items)
    {
        if (i.hasSubMenu)
        {
            parts.add (i.text + (i.enabled ? "" : " (off)") + " [" + describe (i.subMenu) + "]");
            continue;
        }
        // The status of a preset that cannot be chosen; the price of the others follows the
        // server's status replies, which the equipment menu's own tests cover.
        juce::String s = i.text + " " + juce::String (i.id) + (i.enabled ? "" : " off");
        if (auto* item = dynamic_cast<const MenuItem*> (i.custom.get()))
            if (! item->isChoosable())
                s << " " << item->getStatusLabel().getText();
        parts.add (s.trim());
    }
    return parts.joinIntoString ("; ");
}

/** Draws one level of a recorded menu as the open menu shows it: the framework's items and the
    submenus made when shown by the look and feel, the preset items by themselves. */
juce::Image drawMenu (const std::vector<RecordedMenuItem>& items, juce::LookAndFeel& lf)
{
    const int width = MenuItem::width, plainHeight = 22;
    int height = 8;
    for (const auto& i : items)
        height += dynamic_cast<MenuItem*> (i.custom.get()) != nullptr ? MenuItem::height : plainHeight;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    lf.drawPopupMenuBackground (g, width, height);
    int y = 4;
    for (const auto& i : items)
    {
        if (auto* item = dynamic_cast<MenuItem*> (i.custom.get()))
        {
            item->setBounds (0, 0, MenuItem::width, MenuItem::height);
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, y);
            item->paintEntireComponent (g, true);
            y += MenuItem::height;
            continue;
        }
        lf.drawPopupMenuItem (g, { 0, y, width, plainHeight }, false, i.enabled, false, false, i.hasSubMenu, i.text, {}, nullptr, nullptr);
        y += plainHeight;
    }
    return image;
}

/** Places images side by side on the menu's background colour. */
juce::Image sideBySide (const std::vector<juce::Image>& images)
{
    int w = 0, h = 0;
    for (const auto& i : images)
    {
        w += i.getWidth() + 10;
        h = std::max (h, i.getHeight());
    }
    juce::Image sheet (juce::Image::ARGB, w, h, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff404040));
    int x = 0;
    for (const auto& i : images)
    {
        g.drawImageAt (i, x, 0);
        x += i.getWidth() + 10;
    }
    return sheet;
}

juce::XmlElement* rackPresetsOf (juce::XmlElement* root)
{
    return EquipMenu::findChildIgnoringCase (EquipMenu::findServer (root, PresetWindow::serverName), PresetText::rackPresets);
}

std::shared_ptr<Equip> unit (int id, const juce::String& model)
{
    auto u = Equip::create (id, model, model + "_1", 0, 2, true);
    u->longName = model;
    return u;
}
} // namespace

TEST (RackPresetsTest, FactoryAndUserSubmenusFromTheFiles)
{
    ASSERT_TRUE (PresetWindow::installPresetFiles());
    PresetWindow f;
    ASSERT_TRUE (f.connect());
    auto editor = f.open();
    ASSERT_NE (editor, nullptr);

    const juce::ScopedLock sl (editor->presets->getLock());
    auto* factoryLevel = rackPresetsOf (editor->presets->getRoot (PresetStore::factory));
    auto* userLevel = rackPresetsOf (editor->presets->getRoot (PresetStore::user));
    ASSERT_NE (factoryLevel, nullptr);
    ASSERT_NE (userLevel, nullptr);

    int id = EquipMenu::factoryBase;
    const auto factory = recordMenuItems (editor->createFactorySubMenu (id, factoryLevel));
    EXPECT_EQ (id, 30009);
    // Depth-first from 30000, no "Add/Remove...", a lower-case "preset" listed, the other tag not;
    // a preset naming a unit that is not there, or another model's unit, cannot be chosen.
    EXPECT_EQ (describe (factory),
               "Two Compressors 30000; "
               "Mixing [Pair and Bus 30001; Deep [Lower-case preset 30002]]; "
               "Two Compressors 30003; Gap 30004; Ten 30005; "
               "Missing Unit 30006 off Unavailable; Another Model 30007 off Unavailable; Empty 30008");
    EXPECT_EQ (editor->factoryPresetMap.size(), 9u);
    EXPECT_EQ (editor->factoryPresetMap.at (30002), PresetWindow::named (editor->presets->getRoot (PresetStore::factory), "Lower-case preset"));
    EXPECT_EQ (editor->factoryPresetMap.at (30003), PresetWindow::named (editor->presets->getRoot (PresetStore::factory), "Two Compressors", 1));

    id = EquipMenu::userBase;
    const auto user = recordMenuItems (editor->createUserSubMenu (id, userLevel));
    EXPECT_EQ (id, 31014);
    // The submenu and every category, whatever its tag's case, begin with "Add/Remove...".
    EXPECT_EQ (describe (user),
               "Add/Remove... 31000; Mine 31001; "
               "Drums [Add/Remove... 31002; Kick 31003; Snares [Add/Remove... 31004; Snare 31005]]; "
               "Mine 31006; Lower-case category [Add/Remove... 31007; Inside 31008]; "
               "Upper-case preset 31009; Half Pair 31010; Ghost 31011 off Unavailable; "
               "Wrong Model 31012 off Unavailable; Ten 31013");
    EXPECT_EQ (editor->userPresetMap.at (31000), userLevel);
    EXPECT_EQ (editor->userPresetMap.at (31007)->getTagName(), "category");
    EXPECT_EQ (editor->userPresetMap.at (31010), PresetWindow::named (editor->presets->getRoot (PresetStore::user), "Half Pair"));

    saveRender (sideBySide ({ drawMenu (factory, editor->lookAndFeel), drawMenu (factory[1].subMenu, editor->lookAndFeel),
                                 drawMenu (user, editor->lookAndFeel), drawMenu (user[2].subMenu, editor->lookAndFeel) }),
                   "rack-preset-menus");
    f.disconnect();
}

// The limits of one submenu's ids, and the entries' ids and names, which the files give.
TEST (RackPresetsTest, SubmenusKeepToTheirIdsAndEntriesNameTheirUnits)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LogCapture log;
    EquipMenu::EquipMap units { { 5, unit (5, "UA_1176") }, { 6, unit (6, "UA_LA2A") } };

    {
        SCOPED_TRACE ("a factory submenu of 1001 presets, one in a category");
        juce::XmlElement level ("RackPresets");
        for (int i = 0; i < 1000; ++i)
            level.createNewChildElement ("Preset")->setAttribute ("name", juce::String (i));
        level.createNewChildElement ("Category")->createNewChildElement ("Preset");
        EquipMenu::IdTable table;
        RackPresetMenu::Level context { units, table, false, EquipMenu::userBase };
        int id = EquipMenu::factoryBase;
        const auto items = recordMenuItems (RackPresetMenu::build (id, &level, context));
        EXPECT_EQ (id, EquipMenu::userBase);
        EXPECT_EQ (items.size(), 1000u);
        EXPECT_EQ (items.back().id, 30999);
        EXPECT_EQ (table.size(), 1000u);
        EXPECT_EQ (context.notListed, 1);
        RackPresetMenu::logNotListed (context.notListed);
        EXPECT_EQ (log.count (" " + juce::String (PresetText::presetsNotListed) + "1"), 1);
    }
    {
        SCOPED_TRACE ("a user submenu: its own item and 999 presets fit, a category after them does not");
        juce::XmlElement level ("RackPresets");
        for (int i = 0; i < 999; ++i)
            level.createNewChildElement ("Preset");
        auto* category = level.createNewChildElement ("Category");
        category->createNewChildElement ("Preset");
        category->createNewChildElement ("Category")->createNewChildElement ("preset");
        level.createNewChildElement ("Preset");
        EquipMenu::IdTable table;
        RackPresetMenu::Level context { units, table, true, EquipMenu::dualMonoBase };
        int id = EquipMenu::userBase;
        const auto items = recordMenuItems (RackPresetMenu::build (id, &level, context));
        EXPECT_EQ (id, EquipMenu::dualMonoBase);
        EXPECT_EQ (items.size(), 1000u);
        EXPECT_EQ (items.back().id, 31999);
        EXPECT_EQ (context.notListed, 3);
        EXPECT_EQ (table.count (EquipMenu::dualMonoBase), 0u);
    }

    struct Case
    {
        const char* entry;
        int found; // the unit's id, or 0 for none
    };
    const Case cases[] = {
        { R"(<Single name="UA_1176_1" id="5"/>)", 5 },
        { R"(<Single name="UA_1176_12" id="5"/>)", 5 },
        { R"(<Single id="5"/>)", 5 },
        { R"(<Single name="UA_LA2A_1" id="5"/>)", 0 },   // another model's name: renumbered
        { R"(<Single name="UA_1176" id="5"/>)", 5 },     // the model's own id
        { R"(<Single name="UA_1176_x" id="5"/>)", 0 },
        { R"(<Single name="UA_1176_1_2" id="5"/>)", 0 },  // model "UA_1176_1"
        { R"(<Single name="UA_11761" id="5"/>)", 0 },
        { R"(<Single name="" id="5"/>)", 0 },
        { R"(<Single name="UA_1176_1" id="7"/>)", 0 },
        { R"(<Single name="UA_1176_1" id="5x"/>)", 0 },
        { R"(<Single name="UA_1176_1" id=" 5 "/>)", 5 },
        { R"(<Single name="UA_1176_1" id="99999999999"/>)", 0 },
        { R"(<Single name="UA_1176_1" id="-5"/>)", 0 },
        { R"(<Single name="UA_1176_1" id=""/>)", 0 },
        { R"(<Single name="UA_1176_1"/>)", 0 },          // no id counts as 0: no unit 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        const auto entry = juce::parseXML (juce::String (c.entry));
        ASSERT_NE (entry, nullptr);
        const auto found = RackPresetMenu::unitFor (*entry, units);
        EXPECT_EQ (found != nullptr ? found->id : 0, c.found);
    }

    // A "Dual" contributes the children it has; other tags and "Single"s without "id" none.
    const auto preset = juce::parseXML (juce::String (R"(<Preset><Dual><Single name="UA_1176_1" id="5"/></Dual>
        <Single name="UA_LA2A_1"/><single id="6"/><Single name="UA_LA2A_1" id="7"/></Preset>)"));
    const auto found = RackPresetMenu::unitsOf (*preset, units);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0], units.at (5));
    EXPECT_EQ (found[1], nullptr);
}

// What a chosen preset entry does: a factory preset and a user preset are recalled, a user
// "Add/Remove..." runs the dialog on its level, one standing for a lower-case "category" does
// nothing, and an id no menu handed out does nothing.
TEST (RackPresetsTest, ChosenEntries)
{
    ASSERT_TRUE (PresetWindow::installPresetFiles());
    PresetWindow f;
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { 26, 26 } });
    auto editor = f.open();
    ASSERT_NE (editor, nullptr);
    ScriptedDialogRunner dialogs;
    ScriptedMessageBoxRunner boxes;

    {
        // Recorded as a user opening every submenu would see them: that makes their entries.
        const juce::ScopedLock sl (editor->presets->getLock());
        int id = EquipMenu::factoryBase;
        recordMenuItems (editor->createFactorySubMenu (id, rackPresetsOf (editor->presets->getRoot (PresetStore::factory))));
        id = EquipMenu::userBase;
        recordMenuItems (editor->createUserSubMenu (id, rackPresetsOf (editor->presets->getRoot (PresetStore::user))));
    }

    struct Case
    {
        const char* name;
        int id;
        Rows rack;
        size_t dialogs;
    };
    const Case cases[] = {
        { "lower-case category's Add/Remove...", 31007, { { 26, 26 } }, 0 },
        { "an id not handed out", 31500, { { 26, 26 } }, 0 },
        { "a user preset", 31001, { { 21, 21 } }, 0 },
        { "a factory preset", 30001, { { 23, 24 }, { 26, 26 } }, 0 },
        { "Add/Remove... of a category", 31002, { { 23, 24 }, { 26, 26 } }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->carryOutPresetEntry (c.id);
        pumpMessages (20);
        EXPECT_EQ (PresetWindow::stripIds (*editor), c.rack);
        EXPECT_EQ (dialogs.requests.size(), c.dialogs);
    }
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Add Cetegory/Preset");
    EXPECT_EQ (dialogs.requests[0].width, 350);
    EXPECT_EQ (dialogs.requests[0].height, 170);
    EXPECT_TRUE (dialogs.requests[0].escapeCloses);
    auto* dialog = dynamic_cast<ManageMenuDialog*> (dialogs.requests[0].content);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->existingBox.getItemText (0), "Kick");
    EXPECT_EQ (dialog->existingBox.getItemText (1), "Snares");
    dialogs.pressCloseButton();
    pumpMessages (20);
    EXPECT_TRUE (boxes.boxes.empty());
    f.disconnect();
}

// A category's entries are made when its submenu is shown: by then the category may have left
// the document, or the window may be gone. Either gives an empty submenu, the first with a log
// line, and neither reads the element.
TEST (RackPresetsTest, SubmenusShownLateBuildNothingStale)
{
    ASSERT_TRUE (PresetWindow::installPresetFiles());
    PresetWindow f;
    ASSERT_TRUE (f.connect());
    auto editor = f.open();
    ASSERT_NE (editor, nullptr);
    auto& log = f.log; // the fixture's capture, installed before the Session's threads log

    auto submenuOf = [] (const juce::PopupMenu& menu, const juce::String& title) {
        std::optional<juce::PopupMenu> shown;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            juce::PopupMenu built;
            if (it.getItem().text == title)
                if (const auto* sub = SubMenuItem::subMenuOf (it.getItem(), built))
                    shown = *sub;
        }
        return shown;
    };

    juce::XmlElement* level = nullptr;
    juce::XmlElement* late = nullptr;
    juce::PopupMenu user;
    {
        const juce::ScopedLock sl (editor->presets->getLock());
        level = rackPresetsOf (editor->presets->getRoot (PresetStore::user));
        ASSERT_NE (level, nullptr);
        late = level->createNewChildElement ("Category");
        late->setAttribute ("name", "Late");
        late->createNewChildElement ("Preset")->setAttribute ("name", "Inside");
        int id = EquipMenu::userBase;
        user = editor->createUserSubMenu (id, level);
    }
    const auto shown = submenuOf (user, "Late");
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->getNumItems(), 2); // "Add/Remove...", "Inside"

    {
        const juce::ScopedLock sl (editor->presets->getLock());
        level->removeChildElement (late, true); // as another window's dialog may
    }
    const auto gone = submenuOf (user, "Late");
    ASSERT_TRUE (gone.has_value());
    EXPECT_EQ (gone->getNumItems(), 0);
    EXPECT_EQ (log.count (" " + juce::String (PresetText::levelGoneFromMenu)), 1);

    editor.reset();
    const auto closed = submenuOf (user, "Drums");
    ASSERT_TRUE (closed.has_value());
    EXPECT_EQ (closed->getNumItems(), 0);
    f.disconnect();
}

// The recall table, on the factory presets: which strips stand afterwards, the selection, the
// CONFIGURE messages sent, the box and the parameters of the units recalled in place.
TEST (RackPresetsTest, RecallTable)
{
    ASSERT_TRUE (PresetWindow::installPresetFiles());
    PresetWindow f;
    ASSERT_TRUE (f.connect());
    ScriptedMessageBoxRunner boxes;

    struct Case
    {
        const char* name;
        const char* preset;
        Rows before;
        int selectedBefore;
        Rows after;              // the strips, and "rack" when rebuilt
        bool rebuilt;
        int selectedAfter;
        bool box;
        int dropped;
    };
    const Case cases[] = {
        { "every unit present, in another order", "Two Compressors", { { 26, 26 }, { 25, 200 }, { 21, 21 } }, 2,
          { { 26, 26 }, { 25, 200 }, { 21, 21 } }, false, 2, false, 0 },
        { "one unit not in the rack", "Two Compressors", { { 26, 26 }, { 25, 200 } }, 1,
          { { 21, 21 }, { 25, 200 } }, true, 0, false, 0 },
        { "an empty rack", "Pair and Bus", {}, 0, { { 23, 24 }, { 26, 26 } }, true, 0, false, 0 },
        { "a lower-case preset", "Lower-case preset", { { 21, 21 } }, 0, { { 26, 26 } }, true, 0, false, 0 },
        { "an empty preset", "Empty", { { 21, 21 } }, 0, { { 21, 21 } }, false, 0, false, 0 },
        { "a one-child Dual between two Single", "Gap", { { 26, 26 } }, 0, { { 21, 21 }, { 25, 200 } }, true, 0, false, 0 },
        { "ten entries", "Ten", {}, 0,
          { { 21, 21 }, { 22, 200 }, { 25, 200 }, { 26, 26 }, { 27, 200 }, { 28, 200 }, { 29, 29 }, { 30, 30 }, { 31, 200 } },
          true, 0, false, 1 },
        { "a unit gone", "Missing Unit", { { 26, 26 } }, 0, { { 26, 26 } }, false, 0, true, 0 },
        { "a unit of another model", "Another Model", { { 26, 26 } }, 0, { { 26, 26 } }, false, 0, true, 0 },
        { "a unit gone, on an empty rack", "Missing Unit", {}, 0, {}, false, 0, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.putInRack (c.before);
        {
            const juce::ScopedLock sl (f.session().rackLock);
            f.store().state.getChildWithName (StateKeys::rack).setProperty (StateKeys::selected, c.selectedBefore, nullptr);
        }
        auto editor = f.open();
        ASSERT_NE (editor, nullptr);
        f.log.clear();
        boxes.boxes.clear();
        auto* slot0Mix = f.store().getParameter (PanelParams::audioParamIds[0].mix);
        slot0Mix->setValueNotifyingHost (0.25f);

        std::vector<PanelComp*> stripsBefore;
        for (auto& s : editor->strips)
            stripsBefore.push_back (s.get());
        const auto configuresBefore = f.configures();

        juce::XmlElement* preset = nullptr;
        {
            const juce::ScopedLock sl (editor->presets->getLock());
            preset = PresetWindow::named (editor->presets->getRoot (PresetStore::factory), c.preset);
        }
        ASSERT_NE (preset, nullptr);
        editor->recallPreset (preset);
        pumpMessages (20);

        EXPECT_EQ (PresetWindow::stripIds (*editor), c.after);
        EXPECT_EQ (editor->selectedStrip, c.selectedAfter);
        for (size_t i = 0; i < editor->strips.size(); ++i)
        {
            EXPECT_EQ (editor->strips[i]->getSlot(), (int) i);
            EXPECT_EQ (editor->strips[i]->titleComp->isVisible(), (int) i == c.selectedAfter);
        }
        if (c.rebuilt)
        {
            EXPECT_EQ (f.rackRows(), c.after);
            const auto lines = f.server.waitForRecord ({ "\"dir\":\"in\"", "\"type\":\"CONFIGURE\"" }, configuresBefore + 1);
            ASSERT_EQ (lines.size(), configuresBefore + 1);
            juce::String rows ("[");
            for (size_t i = 0; i < c.after.size(); ++i)
                rows << (i ? ",[" : "[") << c.after[i].first << "," << c.after[i].second << "]";
            rows << "]";
            EXPECT_NE (lines.back().find ("\"rows\":" + rows.toStdString()), std::string::npos) << lines.back();
            EXPECT_FLOAT_EQ (slot0Mix->getValue(), slot0Mix->getDefaultValue()) << "slot 0 reset";
        }
        else
        {
            EXPECT_EQ (f.rackRows(), c.before);
            ASSERT_EQ (editor->strips.size(), stripsBefore.size());
            for (size_t i = 0; i < stripsBefore.size(); ++i)
                EXPECT_EQ (editor->strips[i].get(), stripsBefore[i]) << "strip " << i << " kept";
            EXPECT_FLOAT_EQ (slot0Mix->getValue(), 0.25f);
        }
        pumpMessages (150);
        EXPECT_EQ (f.configures(), configuresBefore + (c.rebuilt ? 1 : 0));
        EXPECT_EQ (boxes.boxes.size(), c.box ? 1u : 0u);
        if (c.box && ! boxes.boxes.empty())
        {
            EXPECT_EQ (boxes.boxes[0].text, TopText::presetNotAvailable);
        }
        EXPECT_EQ (f.log.count (" " + juce::String (PresetText::entriesBeyondRack) + juce::String (c.dropped)), c.dropped > 0 ? 1 : 0);
    }

    // Recalled in place: each entry reached the strip holding its unit.
    f.putInRack ({ { 26, 26 }, { 25, 200 }, { 21, 21 } });
    auto editor = f.open();
    const juce::ScopedLock sl (editor->presets->getLock());
    editor->recallPreset (PresetWindow::named (editor->presets->getRoot (PresetStore::factory), "Two Compressors"));
    EXPECT_FLOAT_EQ (f.param ("UA_1176_1", 0)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (f.param ("UA_1176_1", 1)->getValue(), 0.75f);
    EXPECT_FLOAT_EQ (f.param ("UA_LA2A_1", 1)->getValue(), 0.2f);
    EXPECT_FLOAT_EQ (f.param ("UA_LA2A_1", 2)->getValue(), 0.8f);
    f.disconnect();
}

// After a rebuild every unit's parameters hold the preset's values, and the stand-in receives
// them after the rack configuration.
TEST (RackPresetsTest, RebuiltUnitsTakeThePresetValuesAndTheServerReceivesThem)
{
    ASSERT_TRUE (PresetWindow::installPresetFiles());
    PresetWindow f;
    ASSERT_TRUE (f.connect());
    auto editor = f.open();
    ASSERT_NE (editor, nullptr);
    f.param ("UA_1176_1", 0)->setValueNotifyingHost (0.9f);
    const auto configuresBefore = f.configures();
    {
        const juce::ScopedLock sl (editor->presets->getLock());
        editor->recallPreset (PresetWindow::named (editor->presets->getRoot (PresetStore::factory), "Two Compressors"));
    }
    ASSERT_EQ (PresetWindow::stripIds (*editor), (Rows { { 21, 21 }, { 25, 200 } }));

    struct Value
    {
        const char* unitKey;
        int equipId, control;
        float normalised;
    };
    const Value values[] = { { "UA_1176_1", 21, 0, 0.25f }, { "UA_1176_1", 21, 1, 0.75f },
                             { "UA_LA2A_1", 25, 1, 0.2f }, { "UA_LA2A_1", 25, 2, 0.8f } };
    const auto configure = f.server.waitForRecord ({ "\"dir\":\"in\"", "\"type\":\"CONFIGURE\"" }, configuresBefore + 1);
    ASSERT_EQ (configure.size(), configuresBefore + 1);
    for (const auto& v : values)
    {
        SCOPED_TRACE (juce::String (v.unitKey) + " " + juce::String (v.control));
        EXPECT_FLOAT_EQ (f.param (v.unitKey, v.control)->getValue(), v.normalised);
        const auto plain = f.plainValue (v.unitKey, v.control);
        // A flush that ran in the middle of the recall may have sent the old value first: the
        // test waits for the server's last record of the control to carry the preset's.
        const auto holdsThePresetValue = [&] {
            const auto records = f.controlRecords (v.equipId, v.control);
            return ! records.empty() && std::abs (ProcessorServer::field (records.back(), "value") - plain) <= 1e-3;
        };
        pumpUntil (holdsThePresetValue, scaledMs (3000));
        const auto records = f.controlRecords (v.equipId, v.control);
        ASSERT_FALSE (records.empty());
        const auto record = records.back();
        EXPECT_NEAR (ProcessorServer::field (record, "value"), plain, 1e-3);
        EXPECT_GT (f.server.positionInRecord (record), f.server.positionInRecord (configure.back()));
    }
    f.disconnect();
}
