/*
 * Shows a list of watched units for one server and keeps it in step with a branch of the user
 * settings tree. The constructor finds or creates that branch and turns its stored entries into
 * rows; afterwards addRow() and removeRow() change the row and the entry together, save the file
 * and lay the rows out again. Both are reached through asynchronous menus, so their callbacks
 * check the state again before acting. The tree's structure is searched and changed under the
 * settings lock, which is released before each save.
 */
#include "editor/watch/WatchComp.h"

#include "session/Chain.h"
#include "session/Equip.h"
#include "session/Session.h"
#include "ui/MenuRunner.h"

#include <iterator>
#include <limits>

namespace
{
// Names in the stored tree: serverData holds a Server per server name, which holds watchEquipIds,
// which holds the Equip entries. Here equipId is the type of an entry and equipIdId the property
// carrying the unit's number.
const juce::Identifier serverDataId ("serverData"), serverId ("Server"), nameId ("name"),
    watchEquipIdsId ("watchEquipIds"), equipId ("Equip"), equipIdId ("equipId");

/** The category words offered, with their submenus, in menu order. */
struct Group
{
    const char* word;
    const char* title;
};
constexpr Group groups[] = {
    { "compressor", "Compessors" }, { "limiter", "Limiters" },     { "equalizer", "Equalizers" },
    { "multi_function", "Multi Function" }, { "utility", "Utilities" },
};

/** The child of parent with this type, appended when there is none. */
juce::ValueTree childOrNew (juce::ValueTree parent, const juce::Identifier& type)
{
    // A ValueTree is a handle to shared data, so changes made through the returned child land in
    // the parent's tree.
    auto child = parent.getChildWithName (type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        parent.appendChild (child, nullptr);
    }
    return child;
}
} // namespace

WatchComp::WatchComp (Session* s, juce::String serverName, juce::LookAndFeel* lf) : session (s), lookAndFeel (lf)
{
    // The session must not be null, as its settings are used right below.
    jassert (session != nullptr);
    addButton.setButtonText ("Add");
    addButton.addListener (this);
    addAndMakeVisible (addButton);

    auto& settings = session->userSettings;
    {
        const juce::ScopedLock sl (settings.lock);
        auto serverData = childOrNew (settings.userTree, serverDataId);
        juce::ValueTree server;
        for (const auto& child : serverData)
            if (child.hasType (serverId) && child[nameId].toString() == serverName)
            {
                server = child;
                break;
            }
        if (! server.isValid())
        {
            server = juce::ValueTree (serverId);
            server.setProperty (nameId, serverName, nullptr);
            serverData.appendChild (server, nullptr);
        }
        // This handle stays attached to the settings tree, so later additions and removals through
        // it are what saveFile() finds there.
        watchEquipIds = childOrNew (server, watchEquipIdsId);
    }

    // An entry whose unit this server does not offer shows no row and stays stored.
    const auto units = session->getEquipList();
    // The handles are gathered under the lock so that the rows can be built after it is released.
    juce::Array<juce::ValueTree> entries;
    {
        const juce::ScopedLock sl (settings.lock);
        for (const auto& entry : watchEquipIds)
            if (entry.hasType (equipId))
                entries.add (entry);
    }
    for (const auto& entry : entries)
    {
        const auto found = units.find ((int) entry[equipIdId]);
        if (found == units.end() || found->second == nullptr)
            continue;
        // Only entries made from a chain carry a name; the others give an empty one.
        const auto name = entry.hasProperty (nameId) ? entry[nameId].toString() : juce::String();
        addAndMakeVisible (items.add (new WatchItem (found->second, lookAndFeel, name)));
    }

    // Saved even when no row was built, since the server's branch may just have been created.
    settings.saveFile();
    startTimer (refreshIntervalMs);
}

WatchComp::~WatchComp()
{
    addButton.removeListener (this);
    for (int i = items.size(); --i >= 0;)
        items.remove (i);
}

//==============================================================================
void WatchComp::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (12.0f));
    g.drawText ("Watch", juce::Rectangle<int> (2, 6, getWidth(), getHeight() - 6), juce::Justification::centredTop, true);
}

void WatchComp::resized()
{
    addButton.setSize (50, 20);
    addButton.setCentrePosition (getWidth() / 2, getHeight() - 18);
    // Rows are 30 high at a pitch of 35, so the third one (i = 2) starts at 24 + 70 = 94.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (4, 24 + 35 * i, getWidth() - 6, 30);
}

void WatchComp::refresh()
{
    // Read again at each refresh, so a changed setting reaches the rows by the next tick.
    const bool alert = session->userSettings.getSetting ("watchAudioAlert").toString() == "yes";
    for (auto* item : items)
        item->updateStatus (alert);
}

void WatchComp::timerCallback()
{
    refresh();
}

//==============================================================================
void WatchComp::buttonClicked (juce::Button* button)
{
    // The limit applies to adding only; the constructor restores stored entries without counting
    // them.
    if (button == &addButton && items.size() < maxRowsToAdd)
        showAddMenu();
}

void WatchComp::showAddMenu()
{
    const auto units = session->getEquipList();
    const auto chains = session->getChainList();

    juce::PopupMenu subMenus[std::size (groups)];
    for (const auto& [id, unit] : units)
    {
        // Keeps unit items below the chain items: the largest id accepted, chainItemBase -
        // unitItemBase - 1, becomes item chainItemBase - 1.
        if (unit == nullptr || id < 0 || id >= chainItemBase - unitItemBase)
            continue;
        // The category is searched for each word, so a unit whose category contains two of them
        // appears in two submenus.
        for (size_t g = 0; g < std::size (groups); ++g)
            if (unit->category.contains (groups[g].word))
                subMenus[g].addItem (unitItemBase + id, unit->longName, true, false);
    }

    // The upper bound on a chain's id keeps chainItemBase + id from overflowing an int.
    juce::PopupMenu chainMenu;
    for (const auto& [id, chain] : chains)
        if (chain != nullptr && id >= 0 && id <= std::numeric_limits<int>::max() - chainItemBase)
            chainMenu.addItem (chainItemBase + id, chain->name, true, false);

    juce::PopupMenu menu;
    for (size_t g = 0; g < std::size (groups); ++g)
        if (subMenus[g].getNumItems() > 0)
            menu.addSubMenu (groups[g].title, subMenus[g]);
    if (chainMenu.getNumItems() > 0)
        menu.addSubMenu ("Chains", chainMenu);

    // The callback holds its own copies of both lists, so a chosen number is looked up in the
    // lists the menu was built from, even if the Session's have changed meanwhile.
    MenuRunner::showAsync (*this, menu, juce::PopupMenu::Options().withMousePosition(),
                           [this, units, chains] (int result) {
                               // A second menu opened meanwhile may have filled the list.
                               if (items.size() >= maxRowsToAdd)
                                   return;
                               // Chains are tested first because their item numbers also lie above
                               // unitItemBase. A result below both bases adds nothing.
                               if (result >= chainItemBase)
                               {
                                   // A chain is watched through the left unit of its first row.
                                   const auto chain = chains.find (result - chainItemBase);
                                   if (chain == chains.end() || chain->second == nullptr || chain->second->rows.empty())
                                       return;
                                   // The unit is looked up in the chain's own equipment, not in
                                   // the Session's list.
                                   const auto& own = *chain->second->equipment;
                                   const auto unit = own.find (chain->second->rows.front().first);
                                   if (unit != own.end() && unit->second != nullptr)
                                       addRow (unit->second, chain->second->name);
                               }
                               else if (result >= unitItemBase)
                               {
                                   const auto unit = units.find (result - unitItemBase);
                                   if (unit != units.end() && unit->second != nullptr)
                                       addRow (unit->second, {});
                               }
                           });
}

void WatchComp::addRow (std::shared_ptr<Equip> unit, const juce::String& chainName)
{
    // Taken before the move below, which leaves unit empty.
    const int id = unit->id;
    addAndMakeVisible (items.add (new WatchItem (std::move (unit), lookAndFeel, chainName)));

    auto& settings = session->userSettings;
    {
        const juce::ScopedLock sl (settings.lock);
        juce::ValueTree entry (equipId);
        entry.setProperty (equipIdId, id, nullptr);
        if (chainName.isNotEmpty())
            entry.setProperty (nameId, chainName, nullptr);
        watchEquipIds.appendChild (entry, nullptr);
    }
    settings.saveFile();
    // The component's own size has not changed, so the new row gets its bounds only through this
    // direct call.
    resized();
    repaint();
}

//==============================================================================
void WatchComp::mouseDown (const juce::MouseEvent& e)
{
    if (! (e.mods.isRightButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown())))
        return;

    // Converted to this component's coordinates, in which the rows' bounds are given.
    const auto point = e.getEventRelativeTo (this).getPosition();
    for (auto* item : items)
        if (item->getBounds().contains (point))
        {
            juce::PopupMenu menu;
            menu.addItem (removeItem, "Remove");
            // The row may be deleted while the menu is open; the SafePointer then turns null and
            // the choice is ignored.
            MenuRunner::showAsync (*this, menu, juce::PopupMenu::Options().withMousePosition(),
                                   [this, row = juce::Component::SafePointer<WatchItem> (item)] (int result) {
                                       if (result == removeItem && row != nullptr)
                                           removeRow (row.getComponent());
                                   });
            return;
        }
}

void WatchComp::removeRow (WatchItem* row)
{
    // Read first, because removeObject() below deletes the row and its pointer must not be used
    // after that.
    const int id = row->getUnit()->id;
    auto& settings = session->userSettings;
    {
        const juce::ScopedLock sl (settings.lock);
        for (const auto& entry : watchEquipIds)
            if (entry.hasType (equipId) && (int) entry[equipIdId] == id)
            {
                // The loop has to end right after this, since the removal changes the child list
                // it is walking through.
                watchEquipIds.removeChild (entry, nullptr);
                break;
            }
    }
    settings.saveFile();
    items.removeObject (row);
    // Closes the gap: the rows after the removed one move up by one pitch.
    resized();
    repaint();
}
