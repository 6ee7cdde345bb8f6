// The "Add Cetegory/Preset" dialog over the window and a stand-in audio server, with the
// hand-written preset files of tests/editor/rack-presets/: its boxes and its Add and Remove
// layouts (rendered for a person to look at), the dialog table (what each way of ending it does
// to the user document and to the file), and the user file's two writers keeping each other's
// presets. Renders go to build/test-renders/.
#include <gtest/gtest.h>

#include <functional>

#include "editor/ManageMenuDialog.h"
#include "editor/MenuItem.h"
#include "editor/MenuTexts.h"
#include "editor/MyLookAndFeel.h"
#include "helpers/PresetFiles.h"
#include "helpers/PresetWindow.h"
#include "helpers/ScriptedRunners.h"
#include "panels/UnitPresets.h"
#include "rack/TitleComp.h"

using namespace tessivar::test;

namespace
{
using Rows = std::vector<std::pair<int, int>>;

juce::StringArray namesOf (const juce::XmlElement* level)
{
    juce::StringArray names;
    if (level != nullptr)
        for (auto* child : level->getChildIterator())
            names.add (child->getStringAttribute (PresetText::name));
    return names;
}

/** The user document's server branch, made in memory by the equipment menu when missing. */
juce::XmlElement* userLevel (MainEditor& editor, Session& session)
{
    EquipMenu::Sources sources;
    sources.equipment = session.getEquipList();
    sources.serverName = session.getServerName();
    const juce::ScopedLock sl (editor.presets->getLock());
    sources.factoryRoot = editor.presets->getRoot (PresetStore::factory);
    sources.userRoot = editor.presets->getRoot (PresetStore::user);
    sources.userSubMenu = [&editor] (int& id, juce::XmlElement* level) { return editor.createUserSubMenu (id, level); };
    juce::PopupMenu menu;
    EquipMenu::append (menu, sources, { editor.dualMonoMap, editor.factoryPresetMap, editor.userPresetMap });
    recordMenuItems (menu); // as a user opening the submenus sees them: that makes their entries
    return editor.userPresetMap.at (EquipMenu::userBase);
}

/** The level's entries, each whole on one line: what tells two entries of one name apart. */
juce::StringArray contentsOf (const juce::XmlElement* level)
{
    juce::StringArray contents;
    if (level != nullptr)
        for (auto* child : level->getChildIterator())
            contents.add (child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    return contents;
}

juce::Image render (juce::Component& c, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST (ManageMenuDialogTest, BoxesAndTheAddAndRemoveLayouts)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MyLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto level = juce::parseXML (juce::String (R"(<Category name="Drums"><Preset name="Kick"/><Preset/>
        <Category name="Snares"/><Preset name="Kick"/></Category>)"));
    {
        ManageMenuDialog dialog (*level);
        EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 350, 170));
        EXPECT_FALSE (dialog.okPressed);
        // Entries by name with their positions as ids; the unnamed one takes its id, unlisted.
        ASSERT_EQ (dialog.existingBox.getNumItems(), 3);
        EXPECT_EQ (dialog.existingBox.getItemId (0), 1);
        EXPECT_EQ (dialog.existingBox.getItemId (1), 3);
        EXPECT_EQ (dialog.existingBox.getItemText (1), "Snares");
        EXPECT_EQ (dialog.existingBox.getItemId (2), 4);
        EXPECT_EQ (dialog.actionBox.getItemText (0), "Add");
        EXPECT_EQ (dialog.actionBox.getItemText (1), "Remove");
        EXPECT_EQ (dialog.typeBox.getItemText (0), "Preset");
        EXPECT_EQ (dialog.typeBox.getItemText (1), "Category");
        EXPECT_EQ (dialog.nameLabel.getText(), "");
        EXPECT_TRUE (dialog.nameLabel.isEditableOnSingleClick());
        EXPECT_FALSE (dialog.nameLabel.isEditableOnDoubleClick());
        EXPECT_FALSE (dialog.nameLabel.doesLossOfFocusDiscardChanges());
        EXPECT_EQ (dialog.nameLabel.getFont().getHeight(), 12.0f);
        EXPECT_EQ (dialog.nameLabel.findColour (juce::Label::backgroundColourId), juce::Colour (0xffffffff));
        EXPECT_EQ (dialog.nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xff000000));

        struct Place
        {
            juce::Component* c;
            juce::Rectangle<int> bounds;
        };
        const Place places[] = {
            { &dialog.actionBox, { 95, 20, 160, 20 } },  { &dialog.typeBox, { 95, 50, 160, 20 } },
            { &dialog.existingBox, { 95, 50, 160, 20 } }, { &dialog.nameLabel, { 95, 85, 160, 20 } },
            { &dialog.cancelButton, { 95, 125, 60, 20 } }, { &dialog.okButton, { 195, 125, 60, 20 } },
        };
        for (const auto& p : places)
            EXPECT_EQ (p.c->getBounds(), p.bounds) << p.c->getName();

        // Before the message loop runs only the action box and the buttons show; then "Add".
        const auto shown = [&] { return juce::Array<bool> { dialog.typeBox.isVisible(), dialog.nameLabel.isVisible(), dialog.existingBox.isVisible() }; };
        EXPECT_EQ (shown(), (juce::Array<bool> { false, false, false }));
        pumpMessages (30);
        EXPECT_EQ (dialog.actionBox.getSelectedId(), 1);
        EXPECT_EQ (dialog.typeBox.getSelectedId(), 1);
        EXPECT_EQ (dialog.existingBox.getSelectedId(), 1);
        EXPECT_EQ (shown(), (juce::Array<bool> { true, true, false }));
        dialog.nameLabel.setText ("Snare Room", juce::dontSendNotification);
        const auto background = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
        saveRender (render (dialog, background), "rack-preset-dialog-add");

        dialog.actionBox.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (shown(), (juce::Array<bool> { false, false, true }));
        saveRender (render (dialog, background), "rack-preset-dialog-remove");
        dialog.actionBox.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (shown(), (juce::Array<bool> { true, true, false }));
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// The dialog table: each case runs the dialog on a level of the user document, ends it one way
// and compares the level with what it should hold, and the file on disk with the document.
TEST (ManageMenuDialogTest, DialogTable)
{
    enum class End
    {
        ok,
        cancel,
        escape,
        closeButton
    };
    struct Case
    {
        const char* name;
        const char* level;      // a category's name, or null for the server's "RackPresets"
        int action, type;
        const char* text;       // typed, or for Remove the entry to choose
        End end;
        juce::StringArray after; // the level's children's names afterwards
        bool newServer = false;  // the user file starts without the stand-in server's branch
        const char* first = nullptr; // an entry put first in the level before the dialog opens
        int occurrence = -1;     // for Remove, which of the entries of the name is chosen; -1 the last
        // A change of the level while the dialog is open (another window's or process's presets
        // merged in), and the line the Remove then logs.
        std::function<void (juce::XmlElement&)> meanwhile = {};
        const char* logged = nullptr;
    };
    const auto putFirst = [] (juce::XmlElement& level) {
        level.insertChildElement (juce::parseXML ("<Preset name=\"Mine\"><Single name=\"SSL_GCOMP_1\" id=\"26\"/></Preset>").release(), 0);
    };
    const juce::StringArray top { "Mine", "Drums", "Mine", "Lower-case category", "Upper-case preset",
                                  "Half Pair", "Ghost", "Wrong Model", "Ten" };
    auto plus = [] (juce::StringArray a, const char* s) { a.add (s); return a; };
    auto without = [] (juce::StringArray a, int index) { a.remove (index); return a; };
    auto mineFirst = [] (juce::StringArray a) { a.insert (0, "Mine"); return a; };
    const Case cases[] = {
        { "add the category Mix at the top", nullptr, 1, 2, "Mix", End::ok, plus (top, "Mix") },
        { "add a preset in a category", "Drums", 1, 1, "Tom", End::ok, { "Kick", "Snares", "Tom" } },
        { "a repeated name", "Drums", 1, 1, "Kick", End::ok, { "Kick", "Snares", "Kick" } },
        { "remove a category with all inside", nullptr, 2, 1, "Drums", End::ok, without (top, 1) },
        { "remove takes the second of two names when it is chosen", nullptr, 2, 1, "Mine", End::ok, without (top, 2) },
        { "remove takes the first of two names when it is chosen", nullptr, 2, 1, "Mine", End::ok, without (top, 0),
          false, nullptr, 0 },
        { "remove of a category leaves the preset of its name", "Drums", 2, 1, "Snares", End::ok, { "Snares", "Kick" }, false, "<Preset name=\"Snares\"/>" },
        { "remove of a preset leaves the category of its name", "Drums", 2, 1, "Snares", End::ok, { "Kick", "Snares" }, false, "<Preset name=\"Snares\"/>", 0 },
        { "another entry of the name put first meanwhile: the chosen second goes, found by its content", nullptr, 2, 1,
          "Mine", End::ok, mineFirst (without (top, 2)), false, nullptr, -1, putFirst, PresetText::entryMoved },
        { "another entry of the name put first meanwhile: the chosen first goes, not the one now at its place", nullptr, 2,
          1, "Mine", End::ok, mineFirst (without (top, 0)), false, nullptr, 0, putFirst, PresetText::entryMoved },
        { "the chosen entry removed meanwhile: no other entry of its name goes", nullptr, 2, 1, "Mine", End::ok,
          without (top, 2), false, nullptr, -1, [] (juce::XmlElement& level) { level.removeChildElement (level.getChildElement (2), true); },
          PresetText::entryGone },
        { "an empty name changes nothing", nullptr, 1, 2, "", End::ok, top },
        { "cancel", nullptr, 1, 2, "Mix", End::cancel, top },
        { "escape", nullptr, 1, 2, "Mix", End::escape, top },
        { "the close button", nullptr, 1, 2, "Mix", End::closeButton, top },
        { "cancel writes the branch the menu made", nullptr, 1, 2, "Mix", End::cancel, {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetFolders folders (juce::String (c.name).replaceCharacter (' ', '-'));
        ASSERT_TRUE (PresetWindow::installPresetFiles());
        if (c.newServer)
            PresetFolders::writeUser ("<Top><Equipment/><Server name=\"Another Server\"/></Top>");
        PresetWindow f;
        ASSERT_TRUE (f.connect());
        auto editor = f.open();
        ASSERT_NE (editor, nullptr);
        ScriptedDialogRunner dialogs;

        auto* top = userLevel (*editor, f.session());
        juce::XmlElement* level = top;
        if (c.level != nullptr)
            level = PresetWindow::named (editor->presets->getRoot (PresetStore::user), c.level);
        ASSERT_NE (level, nullptr);
        if (c.first != nullptr)
        {
            const juce::ScopedLock sl (editor->presets->getLock());
            level->insertChildElement (juce::parseXML (juce::String (c.first)).release(), 0);
        }
        const auto before = level->toString();

        editor->runPresetDialog (level);
        ASSERT_EQ (dialogs.requests.size(), 1u);
        auto* dialog = dynamic_cast<ManageMenuDialog*> (dialogs.requests[0].content);
        ASSERT_NE (dialog, nullptr);
        pumpMessages (30);
        dialog->actionBox.setSelectedId (c.action, juce::sendNotificationSync);
        if (c.action == 1)
        {
            dialog->typeBox.setSelectedId (c.type, juce::sendNotificationSync);
            dialog->nameLabel.setText (c.text, juce::sendNotificationSync);
        }
        else
        {
            for (int i = 0, seen = 0; i < dialog->existingBox.getNumItems(); ++i)
                if (dialog->existingBox.getItemText (i) == c.text && (c.occurrence < 0 || seen++ == c.occurrence))
                    dialog->existingBox.setSelectedItemIndex (i, juce::sendNotificationSync);
            ASSERT_EQ (dialog->existingBox.getText(), c.text);
        }
        // What a Remove must take, by content: the entry chosen, wherever it is by now.
        juce::String chosen;
        juce::StringArray expected;
        {
            const juce::ScopedLock sl (editor->presets->getLock());
            if (c.action == 2)
                if (auto* entry = level->getChildElement (dialog->existingBox.getSelectedId() - 1))
                    chosen = entry->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
            if (c.meanwhile)
                c.meanwhile (*level);
            expected = contentsOf (level);
            if (const int at = expected.indexOf (chosen); at >= 0 && chosen.isNotEmpty())
                expected.remove (at);
        }
        if (c.meanwhile)
            editor->presets->writeUserFile(); // as the merge of another writer's file leaves it
        switch (c.end)
        {
            case End::ok: dialog->okButton.triggerClick(); break;
            case End::cancel: dialog->cancelButton.triggerClick(); break;
            case End::escape: ASSERT_TRUE (dialogs.pressEscape()); break;
            case End::closeButton: ASSERT_TRUE (dialogs.pressCloseButton()); break;
        }
        pumpMessages (40);
        ASSERT_FALSE (dialogs.isOpen (0));

        if (c.newServer)
        {
            EXPECT_TRUE (namesOf (top).isEmpty());
        }
        else if (c.text[0] == 0 || c.end != End::ok)
        {
            EXPECT_EQ (level->toString(), before);
        }
        else
        {
            EXPECT_EQ (namesOf (level), c.after);
            if (c.action == 2)
            {
                EXPECT_EQ (contentsOf (level), expected) << "the chosen entry went, no other of its name";
            }
        }
        for (const auto* line : { PresetText::entryMoved, PresetText::entryGone })
            EXPECT_EQ (f.log.countStartingWith (juce::String (" ") + line), c.logged == line ? 1 : 0) << line;

        // The whole document is on disk, OK or not, with what the menu made in memory.
        const auto onDisk = juce::parseXML (PresetFolders::userFile());
        ASSERT_NE (onDisk, nullptr);
        const juce::ScopedLock sl (editor->presets->getLock());
        EXPECT_TRUE (onDisk->isEquivalentTo (editor->presets->getRoot (PresetStore::user), false));
        EXPECT_NE (EquipMenu::findServer (onDisk.get(), PresetWindow::serverName), nullptr);
        const auto text = PresetFolders::userFile().loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 60);

        if (juce::String (c.name) == "add the category Mix at the top")
        {
            // The next user submenu: "Add/Remove...", the earlier entries, then Mix with its own.
            int id = EquipMenu::userBase;
            const auto items = recordMenuItems (editor->createUserSubMenu (id, top));
            ASSERT_EQ (items.size(), 11u);
            EXPECT_EQ (items.front().text, MenuTexts::addRemove);
            EXPECT_EQ (items.back().text, "Mix");
            ASSERT_EQ (items.back().subMenu.size(), 1u);
            EXPECT_EQ (items.back().subMenu[0].text, MenuTexts::addRemove);
            EXPECT_EQ (editor->userPresetMap.at (items.back().subMenu[0].id), top->getChildElement (top->getNumChildElements() - 1));
        }
        if (juce::String (c.name) == "remove a category with all inside"
            || juce::String (c.name) == "remove of a category leaves the preset of its name")
        {
            EXPECT_EQ (PresetWindow::named (editor->presets->getRoot (PresetStore::user), "Snare"), nullptr);
        }
        if (juce::String (c.name) == "remove of a preset leaves the category of its name")
        {
            EXPECT_NE (PresetWindow::named (editor->presets->getRoot (PresetStore::user), "Snare"), nullptr);
        }
        f.disconnect();
    }
}

// A preset added in the dialog holds one entry per strip, in rack order, with the values the
// units have now; the unit presets saved after the window opened stay on disk through the
// dialog's write, and the rack preset stays through a later unit-preset save.
TEST (ManageMenuDialogTest, AddedPresetHoldsTheStripsAndBothWritersKeepEachOther)
{
    ASSERT_TRUE (PresetWindow::installPresetFiles());
    PresetWindow f;
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { 25, 200 }, { 23, 24 }, { 21, 21 } });
    auto editor = f.open();
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->strips.size(), 3u);
    ScriptedDialogRunner dialogs;
    f.param ("UA_1176_1", 0)->setValueNotifyingHost (0.3f);
    f.param ("UA_LA2A_1", 1)->setValueNotifyingHost (0.6f);

    auto& la2a = *editor->strips[0]->titleComp->panel;
    ASSERT_TRUE (UnitPresets::saveNew (la2a, "Saved After Opening"));

    auto* top = userLevel (*editor, f.session());
    editor->runPresetDialog (top);
    ASSERT_EQ (dialogs.requests.size(), 1u);
    auto* dialog = dynamic_cast<ManageMenuDialog*> (dialogs.requests[0].content);
    pumpMessages (30);
    dialog->nameLabel.setText ("Whole Rack", juce::sendNotificationSync);
    dialog->okButton.triggerClick();
    pumpMessages (40);

    auto* added = PresetWindow::named (editor->presets->getRoot (PresetStore::user), "Whole Rack");
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->getTagName(), "Preset");
    juce::StringArray entries;
    for (auto* e : added->getChildIterator())
    {
        juce::String s = e->getTagName();
        auto unitOf = [] (const juce::XmlElement* single) { return " " + single->getStringAttribute ("name") + "/" + single->getStringAttribute ("id"); };
        if (e->hasTagName ("Dual"))
            for (auto* single : e->getChildIterator())
                s << unitOf (single);
        else
            s << unitOf (e);
        entries.add (s);
    }
    EXPECT_EQ (entries, (juce::StringArray { "Single UA_LA2A_1/25", "Dual PU_EQP1A_1/23 PU_EQP1A_2/24", "Single UA_1176_1/21" }));
    auto valueOf = [] (const juce::XmlElement* single, int control)
    {
        for (auto* p : single->getChildIterator())
            if (p->getIntAttribute ("id", -1) == control)
                return p->getDoubleAttribute ("value", -1.0);
        return -1.0;
    };
    EXPECT_NEAR (valueOf (added->getChildElement (2), 0), 0.3, 1e-6);
    EXPECT_NEAR (valueOf (added->getChildElement (0), 1), 0.6, 1e-6);

    auto diskHas = [] (const juce::String& name)
    {
        const auto onDisk = juce::parseXML (PresetFolders::userFile());
        if (onDisk == nullptr)
            return false;
        bool found = false;
        std::function<void (const juce::XmlElement&)> walk = [&] (const juce::XmlElement& e)
        {
            for (auto* child : e.getChildIterator())
            {
                found = found || child->getStringAttribute ("name") == name;
                walk (*child);
            }
        };
        walk (*onDisk);
        return found;
    };
    EXPECT_TRUE (diskHas ("Saved After Opening"));
    EXPECT_TRUE (diskHas ("Kept Unit Preset"));
    EXPECT_TRUE (diskHas ("Whole Rack"));

    ASSERT_TRUE (UnitPresets::saveNew (la2a, "Saved After The Rack"));
    EXPECT_TRUE (diskHas ("Whole Rack"));
    EXPECT_TRUE (diskHas ("Saved After The Rack"));
    f.disconnect();
}
