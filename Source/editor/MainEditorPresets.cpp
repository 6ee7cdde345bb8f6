// The window's rack presets: the preset submenus, the recall and the add/remove dialog.
#include "editor/MainEditor.h"

#include "editor/EquipMenu.h"
#include "editor/ManageMenuDialog.h"
#include "editor/PresetTexts.h"
#include "editor/RackPresetMenu.h"
#include "editor/top/TopTexts.h"
#include "rack/DualPanelComp.h"
#include "rack/SinglePanelComp.h"
#include "params/PanelParams.h"
#include "params/StateKeys.h"
#include "session/Session.h"
#include "ui/DialogRunner.h"

#include <set>

namespace
{
void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}

/** One unit entry of a preset that the recall takes: a "Single", or a "Dual" with two children. */
struct RecallEntry
{
    juce::XmlElement* element = nullptr;
    bool dual = false;
    std::shared_ptr<Equip> left, right;
};

} // namespace

//==============================================================================
juce::PopupMenu MainEditor::createFactorySubMenu (int& id, juce::XmlElement* level)
{
    return createPresetSubMenu (id, level, factoryPresetMap, false, EquipMenu::userBase);
}

juce::PopupMenu MainEditor::createUserSubMenu (int& id, juce::XmlElement* level)
{
    return createPresetSubMenu (id, level, userPresetMap, true, EquipMenu::dualMonoBase);
}

juce::PopupMenu MainEditor::createPresetSubMenu (int& id, juce::XmlElement* level,
                                                 std::map<int, juce::XmlElement*>& table, bool user, int idEnd)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto units = session->getEquipList();
    RackPresetMenu::Level context { units, table, user, idEnd };
    // A category's entries are built when its submenu is shown, by then perhaps after this
    // window has closed or another window has taken the category out of the document.
    context.subLevel = [safe = juce::Component::SafePointer<MainEditor> (this), user] (int& next, juce::XmlElement* sub, int end) {
        if (safe == nullptr)
            return juce::PopupMenu();
        return safe->createPresetSubMenu (next, sub, user ? safe->userPresetMap : safe->factoryPresetMap, user, end);
    };
    juce::PopupMenu menu;
    {
        const juce::ScopedLock sl (presets->getLock());
        if (! RackPresetMenu::isWithin (presets->getRoot (user ? PresetStore::user : PresetStore::factory), level))
        {
            log (PresetText::levelGoneFromMenu);
            return menu;
        }
        menu = RackPresetMenu::build (id, level, context);
    }
    if (context.notListed > 0)
        RackPresetMenu::logNotListed (context.notListed);
    return menu;
}

//==============================================================================
void MainEditor::recallPreset (juce::XmlElement* preset)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (preset == nullptr)
        return;

    // The recall works on its own copy: the new strips take their values from it.
    std::unique_ptr<juce::XmlElement> copy;
    {
        const juce::ScopedLock sl (presets->getLock());
        copy = std::make_unique<juce::XmlElement> (*preset);
    }
    if (copy->getNumChildElements() == 0)
        return;

    const auto units = session->getEquipList();
    std::vector<RecallEntry> entries;
    for (auto* child : copy->getChildIterator())
    {
        RecallEntry entry;
        entry.element = child;
        // Exact tags: hasTagName would ignore the letter case.
        if (child->getTagName() == PresetText::single)
        {
            entry.left = RackPresetMenu::unitFor (*child, units);
        }
        else if (child->getTagName() == PresetText::dual && child->getNumChildElements() >= 2)
        {
            entry.dual = true;
            entry.left = RackPresetMenu::unitFor (*child->getChildElement (0), units);
            entry.right = RackPresetMenu::unitFor (*child->getChildElement (1), units);
        }
        else
        {
            continue; // a "Dual" of one unit, or another tag: not recalled
        }

        if (entry.left == nullptr || (entry.dual && entry.right == nullptr))
        {
            // A unit gone, or the entry's values belong to another model's parameters.
            log (PresetText::recallUnitMissing + copy->getStringAttribute (PresetText::name));
            topPanel.handleNotice (TopText::presetRecallNotAvailable);
            return;
        }
        entries.push_back (std::move (entry));
    }
    if (entries.empty())
        return;

    std::set<int> inRack;
    for (const auto& strip : strips)
    {
        inRack.insert (strip->getLeftEquipId());
        inRack.insert (strip->getRightEquipId());
    }
    bool allInRack = true;
    for (const auto& e : entries)
        allInRack = allInRack && inRack.count (e.left->id) > 0 && (! e.dual || inRack.count (e.right->id) > 0);

    if (allInRack)
    {
        for (const auto& e : entries)
            for (auto& strip : strips)
                if (strip->getLeftEquipId() == e.left->id && (! e.dual || strip->getRightEquipId() == e.right->id))
                {
                    if (strip->titleComp != nullptr)
                        strip->titleComp->recallPreset (e.element);
                    break;
                }
        return;
    }

    // Rebuilt in the preset's order: each strip takes the next slot, so that an entry left out
    // leaves no gap, and a tenth entry finds no slot.
    deleteStrips();
    std::vector<juce::XmlElement*> recalled;
    int dropped = 0;
    for (const auto& e : entries)
    {
        const int slot = (int) strips.size();
        if (slot >= Session::maxRackPositions)
        {
            ++dropped;
            continue;
        }
        initParams (slot);
        if (e.dual)
            strips.push_back (std::make_unique<DualPanelComp> (slot, panelContext, e.left, e.right, nullptr));
        else
            strips.push_back (std::make_unique<SinglePanelComp> (slot, panelContext, e.left, nullptr));
        recalled.push_back (e.element);
    }
    if (dropped > 0)
        log (PresetText::entriesBeyondRack + juce::String (dropped));

    presentStrips (0);

    writeRackAndSend();

    // The values come last: the control keeper sends a changed control only to a unit that the
    // rack configuration names, so the units are named before their parameters change.
    for (size_t i = 0; i < strips.size() && i < recalled.size(); ++i)
        if (strips[i]->titleComp != nullptr)
            strips[i]->titleComp->recallPreset (recalled[i]);
}

//==============================================================================
void MainEditor::carryOutPresetEntry (int menuId)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto kind = EquipMenu::kindOf (menuId);
    if (kind != EquipMenu::Kind::factoryPreset && kind != EquipMenu::Kind::userPreset)
        return;
    const bool user = kind == EquipMenu::Kind::userPreset;
    const auto& table = user ? userPresetMap : factoryPresetMap;
    const auto it = table.find (menuId);
    if (it == table.end())
        return;

    auto* element = it->second;
    bool dialog = false;
    {
        const juce::ScopedLock sl (presets->getLock());
        if (! RackPresetMenu::isWithin (presets->getRoot (user ? PresetStore::user : PresetStore::factory), element))
            return;
        dialog = user && (element->getTagName() == PresetText::rackPresets || element->getTagName() == PresetText::category);
    }
    if (dialog)
        runPresetDialog (element);
    else
        recallPreset (element);
}

void MainEditor::runPresetDialog (juce::XmlElement* level)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (level == nullptr)
        return;

    std::shared_ptr<ManageMenuDialog> dialog;
    {
        const juce::ScopedLock sl (presets->getLock());
        dialog = std::make_shared<ManageMenuDialog> (*level);
    }
    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    // The continuation runs only while the window exists.
    DialogRunner::launch (*this, { PresetText::dialogTitle, dialog.get(), ManageMenuDialog::width, ManageMenuDialog::height, background },
                          [this, dialog, level] (DialogRunner::Outcome)
                          {
                              if (dialog->okPressed)
                              {
                                  const juce::ScopedLock sl (presets->getLock());
                                  // Another window sharing the document may have removed it meanwhile.
                                  if (RackPresetMenu::isWithin (presets->getRoot (PresetStore::user), level))
                                      dialog->applyTo (*level, [this] (juce::XmlElement& preset)
                                                       {
                                                           for (auto& strip : strips)
                                                               strip->appendToRackPreset (&preset);
                                                       });
                                  else
                                      log (PresetText::levelGone);
                              }
                              // Written whatever the ending, with whatever the menu added in memory.
                              presets->writeUserFile();
                          });
}
