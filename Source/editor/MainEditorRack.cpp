// Rack editing with the mouse: selection, the context menu with its equipment menu, insertion
// of units, pairs and chains, and writing the edited rack back to the configuration.
#include "editor/EquipMenu.h"
#include "editor/MainEditor.h"
#include "editor/MenuTexts.h"
#include "rack/DualPanelComp.h"
#include "rack/SinglePanelComp.h"
#include "params/PanelParams.h"
#include "params/StateKeys.h"
#include "session/Session.h"
#include "ui/MenuRunner.h"

#include <stdexcept>

namespace
{
void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}

/** The context menu's own items; the equipment menu's ids all lie above them. */
constexpr int clearAllId = 1, removeId = 2;
} // namespace

// A plain click selects a strip and stores the selection at once. A popup click builds a menu and
// returns, and its choice is carried out later in the lambda handed to MenuRunner. Without a
// connection the click does nothing at all.
void MainEditor::mouseDown (const juce::MouseEvent& event)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (! session->isConnected())
        return;

    // Strip bounds and insertArea are compared with this point, so it has to be in this window's
    // coordinates, whichever component the event came from.
    const auto where = event.getEventRelativeTo (this).getPosition();
    const bool popup = event.mods.isRightButtonDown() || (event.mods.isLeftButtonDown() && event.mods.isCtrlDown());

    // Stays -1 when the point is on no strip; the loop stops at the first strip that contains it.
    int hit = -1;
    for (size_t i = 0; i < strips.size() && hit < 0; ++i)
        if (strips[i]->getBounds().contains (where))
            hit = (int) i;

    if (! popup)
    {
        // A click beside the strips keeps the old selection, which is still written and presented
        // again below.
        if (hit >= 0)
            selectedStrip = hit;
        writeSelected();
        presentStrips (selectedStrip);
        return;
    }

    // The menu runs while broadcasts are handled: one may rebuild or empty the rack meanwhile,
    // so a choice is carried out only on the very strips it was made on.
    const auto before = snapshotStrips();
    const auto options = juce::PopupMenu::Options().withMousePosition();

    // Tested before the strip hit, so the insert area wins where the two overlap.
    if (insertArea.contains (where))
    {
        juce::PopupMenu menu;
        menu.addItem (clearAllId, MenuTexts::clearAll, true);
        createEquipPopup (menu);
        MenuRunner::showAsync (*this, menu, options,
                               [this, before] (int choice)
                               {
                                   // A rack that changed under the menu voids the whole choice,
                                   // "clear all" included, and skips finishEdit too.
                                   if (! stripsUnchangedSince (before))
                                       return;
                                   // Lets finishEdit tell whether carrying out the choice has
                                   // already written the rack, as a preset recall does.
                                   rackWritesAtChoice = rackWrites;
                                   if (choice == clearAllId)
                                   {
                                       deleteStrips();
                                       selectedStrip = 0;
                                   }
                                   else if (choice > clearAllId)
                                   {
                                       // The strip count as position means behind the last strip.
                                       // A choice of 0 reaches neither branch, and finishEdit then
                                       // only presents the strips.
                                       insertEquipment (choice, (int) strips.size());
                                   }
                                   finishEdit (choice);
                               });
        return;
    }

    if (hit < 0)
    {
        presentStrips (selectedStrip);
        return;
    }

    juce::PopupMenu equipment;
    createEquipPopup (equipment);
    juce::PopupMenu menu;
    menu.addItem (removeId, MenuTexts::remove, true);
    menu.addItem (clearAllId, MenuTexts::clearAll, true);
    menu.addSubMenu (MenuTexts::insert, equipment, true);
    MenuRunner::showAsync (*this, menu, options,
                           [this, before, hit] (int choice)
                           {
                               // Passing this check also keeps hit valid: the same strips still
                               // stand at the same indexes.
                               if (! stripsUnchangedSince (before))
                                   return;
                               rackWritesAtChoice = rackWrites;
                               if (choice == removeId)
                               {
                                   removeStrip (hit);
                               }
                               else if (choice == clearAllId)
                               {
                                   deleteStrips();
                                   selectedStrip = 0;
                               }
                               else if (choice > removeId)
                               {
                                   insertEquipment (choice, hit);
                               }
                               finishEdit (choice);
                           });
}

// The entries are read back through getComponent(), so a strip deleted while the menu was open no
// longer matches, even if a new one were to take its address.
MainEditor::StripSnapshot MainEditor::snapshotStrips() const
{
    StripSnapshot snapshot;
    snapshot.reserve (strips.size());
    for (const auto& s : strips)
        snapshot.emplace_back (s.get());
    return snapshot;
}

// Also false once the connection is gone, so a choice made too late edits nothing. Two empty racks
// count as unchanged, which lets the first unit be inserted.
bool MainEditor::stripsUnchangedSince (const StripSnapshot& before) const
{
    // Identity, not position: a rebuilt rack has new strips even where the rows are the same.
    if (! session->isConnected() || before.size() != strips.size())
        return false;
    for (size_t i = 0; i < strips.size(); ++i)
        if (before[i].getComponent() != strips[i].get())
            return false;
    return true;
}

// Writes the rack at most once per choice. If the counter stood at 4 and a recall raised it to 5,
// the rack is already written and sent, and only the strips are presented. A choice above 0 that
// was turned down, such as a unit for a full rack, still leads to a write of the unchanged rack.
void MainEditor::finishEdit (int choice)
{
    if (choice > 0 && rackWrites == rackWritesAtChoice)
        writeRackAndSend();
    presentStrips (selectedStrip);
}

void MainEditor::removeStrip (int index)
{
    if (index < 0 || index >= (int) strips.size())
        return;

    // A strip marked as chain is not taken out alone: removing it empties the whole rack.
    if (strips[(size_t) index]->chain)
    {
        deleteStrips();
        selectedStrip = 0;
        return;
    }

    // The later strips take the slots one lower first, each carrying its slot's settings along;
    // only then does the removed strip go.
    for (size_t i = (size_t) index + 1; i < strips.size(); ++i)
        strips[i]->move (-1);

    // Ownership is taken out before the erase, so the strip outlives its place in the vector until
    // its title has been detached from the window.
    auto gone = std::move (strips[(size_t) index]);
    strips.erase (strips.begin() + index);
    if (gone->titleComp != nullptr)
        removeChildComponent (gone->titleComp.get());
    gone.reset();
    // Of five strips with number 4 selected, four remain and the selection becomes 3. With none
    // left the upper bound is -1 and jmax brings it back to 0; the cast to int comes before the
    // subtraction because an unsigned 0 - 1 would wrap.
    selectedStrip = juce::jmax (0, juce::jmin (selectedStrip, (int) strips.size() - 1));
}

// Stores the selection alone: the rows stay as they are, nothing is sent and rackWrites is not
// raised. The null arguments mean no undo manager records the change.
void MainEditor::writeSelected()
{
    auto* store = session->getParameterStore();
    if (store == nullptr)
        return;
    const juce::ScopedLock sl (session->rackLock);
    auto rack = store->state.getOrCreateChildWithName (StateKeys::rack, nullptr);
    rack.setProperty (StateKeys::selected, selectedStrip, nullptr);
}

// Replaces the stored rows with the current strips and sends the configuration. Both finishEdit
// and recallPreset end up here, and without a parameter store it neither writes nor counts.
void MainEditor::writeRackAndSend()
{
    auto* store = session->getParameterStore();
    if (store == nullptr)
        return;

    // Counted before sending, so a failed send still counts as a write and finishEdit does not try
    // again.
    ++rackWrites;
    {
        const juce::ScopedLock sl (session->rackLock);
        auto rack = store->state.getOrCreateChildWithName (StateKeys::rack, nullptr);
        // Runs from the last child down, so that a removal does not shift the indexes still to
        // come. Only the rows go; the rack's own properties remain.
        for (int i = rack.getNumChildren(); --i >= 0;)
            rack.removeChild (i, nullptr);
        for (size_t i = 0; i < strips.size(); ++i)
        {
            // The row's name carries its slot: two strips give pos0 and pos1, and a cleared rack
            // leaves no rows.
            juce::ValueTree pos ("pos" + juce::String ((int) i));
            pos.setProperty (StateKeys::left, strips[i]->getLeftEquipId(), nullptr);
            pos.setProperty (StateKeys::right, strips[i]->getRightEquipId(), nullptr);
            rack.appendChild (pos, nullptr);
        }
        // Written under the same hold of the lock as the rows, so whoever takes the lock finds a
        // selection that belongs to them.
        rack.setProperty (StateKeys::selected, selectedStrip, nullptr);
    }

    // Sent after the lock is let go: the Session's thread takes it to rewrite the rack.
    try
    {
        session->sendConfig();
    }
    catch (const std::exception& e)
    {
        // The rack stays as edited; the next edit or the server's own configuration mends it.
        log (MenuTexts::sendFailed + juce::String (e.what()));
    }
}

// Puts a slot's parameters back to their defaults and tells the host. A number that is not a slot
// is ignored, and that check must precede the array access.
void MainEditor::initParams (int slot)
{
    auto* store = session->getParameterStore();
    if (store == nullptr || ! PanelParams::isSlot (slot))
        return;

    const auto& ids = PanelParams::audioParamIds[(size_t) slot];
    for (const auto* id : { &ids.inOut, &ids.mix, &ids.link, &ids.ms, &ids.gainLeft, &ids.gainRight, &ids.gainLink })
        if (auto* p = store->getParameter (*id))
            p->setValueNotifyingHost (p->getDefaultValue());
}

// Fills the menu and the id maps together: insertEquipment and carryOutPresetEntry later look the
// chosen id up in those member maps.
void MainEditor::createEquipPopup (juce::PopupMenu& menu)
{
    EquipMenu::Sources sources;
    sources.equipment = session->getEquipList();
    sources.chains = session->getChainList();
    sources.serverName = session->getServerName();
    // Called when the menu's "Presets" submenu is shown, which may be after this window closed.
    const juce::Component::SafePointer<MainEditor> safe (this);
    sources.factorySubMenu = [safe] (int& id, juce::XmlElement* level) { return safe != nullptr ? safe->createFactorySubMenu (id, level) : juce::PopupMenu(); };
    sources.userSubMenu = [safe] (int& id, juce::XmlElement* level) { return safe != nullptr ? safe->createUserSubMenu (id, level) : juce::PopupMenu(); };

    // The documents are shared with every title bar of the process.
    const juce::ScopedLock sl (presets->getLock());
    // The roots are raw pointers into the shared documents, so fetching them and building the menu
    // from them share one hold of the lock.
    sources.factoryRoot = presets->getRoot (PresetStore::factory);
    sources.userRoot = presets->getRoot (PresetStore::user);
    EquipMenu::append (menu, sources, { dualMonoMap, factoryPresetMap, userPresetMap });
}

// Carries out one equipment choice by the kind of its id. Units, pairs and chains only change the
// strips here, and the caller's finishEdit writes them; a choice that cannot be met is logged and
// leaves the rack alone.
void MainEditor::insertEquipment (int id, int pos)
{
    const int n = (int) strips.size();
    const auto kind = EquipMenu::kindOf (id);
    // With three strips, 3 appends and anything higher is brought down to 3.
    pos = juce::jlimit (0, n, pos);

    if (kind == EquipMenu::Kind::unit || kind == EquipMenu::Kind::dualMono)
    {
        // Slots exist for nine strips only: a tenth would have no parameters to work on.
        if (n >= PanelParams::numSlots)
        {
            log (MenuTexts::insertRackFull);
            return;
        }

        const auto units = session->getEquipList();
        std::shared_ptr<Equip> left, right;
        if (kind == EquipMenu::Kind::unit)
        {
            left = EquipMenu::find (units, id - EquipMenu::unitBase);
        }
        else if (const auto it = dualMonoMap.find (id); it != dualMonoMap.end() && it->second != nullptr)
        {
            // The pair's element is read under the presets lock.
            const juce::ScopedLock sl (presets->getLock());
            if (const auto ids = EquipMenu::pairIds (*it->second))
            {
                left = EquipMenu::find (units, ids->first);
                right = EquipMenu::find (units, ids->second);
            }
            // A pair missing either unit is refused as a whole, not inserted as a single strip of
            // the left one.
            if (right == nullptr)
                left = nullptr;
        }
        if (left == nullptr)
        {
            log (MenuTexts::insertMissingUnit + juce::String (id));
            return;
        }

        // From the last strip down, so each moves into a slot already vacated: with three strips
        // and pos 1, strip 2 goes to slot 3, then strip 1 to slot 2. Going upwards would overwrite
        // settings that have yet to be moved.
        for (int k = n - 1; k >= pos; --k)
            strips[(size_t) k]->move (1);
        // The slot still holds the settings of the strip that just left it, so it is reset for the
        // new one.
        initParams (pos);
        std::unique_ptr<PanelComp> strip;
        if (right != nullptr)
            strip = std::make_unique<DualPanelComp> (pos, panelContext, std::move (left), std::move (right), nullptr);
        else
            strip = std::make_unique<SinglePanelComp> (pos, panelContext, std::move (left), nullptr);
        strips.insert (strips.begin() + pos, std::move (strip));
        selectedStrip = pos;
    }
    else if (kind == EquipMenu::Kind::chain)
    {
        const auto chains = session->getChainList();
        const auto it = chains.find (id - EquipMenu::chainBase);
        if (it == chains.end() || it->second == nullptr)
        {
            log (MenuTexts::insertMissingUnit + juce::String (id));
            return;
        }

        const auto& chainRows = it->second->rows;
        const int numRows = (int) chainRows.size();
        if (numRows > PanelParams::numSlots)
            log (MenuTexts::chainRowsDropped + juce::String (numRows - PanelParams::numSlots));

        // Row i lands in slot i; the rows whose slots the rack already fills are not added. Every
        // row to add must name units the Session holds, or none is added.
        struct Row
        {
            std::shared_ptr<Equip> left, right;
        };
        const auto units = session->getEquipList();
        std::vector<Row> rows;
        // Starts at the current strip count: a chain of four rows on a rack of two adds only rows
        // 2 and 3.
        for (int i = n; i < juce::jmin (numRows, PanelParams::numSlots); ++i)
        {
            const auto [l, r] = chainRows[(size_t) i];
            Row row { EquipMenu::find (units, l), nullptr };
            // A right id equal to the left one, or noRightUnit, makes a single strip. Any other
            // right id has to be found, or the row fails.
            if (r != l && r != PanelComp::noRightUnit)
            {
                row.right = EquipMenu::find (units, r);
                if (row.right == nullptr)
                    row.left = nullptr;
            }
            if (row.left == nullptr)
            {
                log (MenuTexts::insertMissingUnit + juce::String (id));
                return;
            }
            rows.push_back (std::move (row));
        }

        for (auto& row : rows)
        {
            // Grows with every strip added, and equals the row's index in the chain because
            // collecting began at n.
            const int slot = (int) strips.size();
            initParams (slot);
            if (row.right != nullptr)
                strips.push_back (std::make_unique<DualPanelComp> (slot, panelContext, row.left, row.right, nullptr));
            else
                strips.push_back (std::make_unique<SinglePanelComp> (slot, panelContext, row.left, nullptr));
        }
        selectedStrip = 0;
    }
    else if (kind == EquipMenu::Kind::factoryPreset || kind == EquipMenu::Kind::userPreset)
    {
        // A recall may replace all strips and write the rack itself, so n can be out of date
        // below.
        carryOutPresetEntry (id);
    }
    else
    {
        return;
    }

    // After an append the next free slot is reset as well: going from three strips to four clears
    // slot 4. A full rack has no such slot.
    if (pos == n && (int) strips.size() < PanelParams::numSlots)
        initParams ((int) strips.size());
    // The strips may now be fewer than the selection assumes: 5 with two strips left becomes 1,
    // and an empty rack gives 0.
    selectedStrip = strips.empty() ? 0 : juce::jlimit (0, (int) strips.size() - 1, selectedStrip);
}
