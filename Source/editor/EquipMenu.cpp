/*
 * Builds the equipment part of a context menu from unit and chain records and two preset
 * documents. The append method collects dual-mono pairs, presets, units and chains into separate
 * submenus, then attaches them in display order, leaving out empty ones except the presets. Every
 * entry gets an id made of a range base plus an offset, which kindOf later turns back into the
 * kind of entry. Preset entries are produced by callbacks that run when their submenu is shown, so
 * those callbacks hold pointers into the documents after the build has ended.
 */
#include "editor/EquipMenu.h"

#include "editor/MenuItem.h"
#include "editor/MenuTexts.h"
#include "editor/RackPresetMenu.h"
#include "editor/SubMenuItem.h"
#include "log/LogText.h"
#include "params/IdText.h"

#include <cstring>

namespace
{
// A word searched for in a unit's category text. Its position in the table is also the index of
// the submenu that collects the matching units.
struct CategoryWord
{
    const char* word;
    const char* title;
};

// The order in which a unit is entered into the submenus it belongs to.
const CategoryWord categoryWords[] = {
    { "compressor", MenuTexts::compressors },   { "limiter", MenuTexts::limiters },
    { "equalizer", MenuTexts::equalizers },     { "multi_function", MenuTexts::multiFunction },
    { "reverb", MenuTexts::reverbs },           { "saturation", MenuTexts::saturation },
    { "utility", MenuTexts::utilities },        { "other", MenuTexts::other },
};
constexpr int numWords = (int) (sizeof (categoryWords) / sizeof (categoryWords[0]));

void log (const juce::String& text) { juce::Logger::writeToLog (" " + text); }

/** Adds an enabled submenu without copying it (an empty one shows greyed out). */
void addSubMenu (juce::PopupMenu& menu, const juce::String& title, juce::PopupMenu&& sub)
{
    juce::PopupMenu::Item item (title);
    item.isEnabled = sub.getNumItems() > 0;
    item.subMenu = std::make_unique<juce::PopupMenu> (std::move (sub));
    menu.addItem (std::move (item));
}

// Builds the user preset submenu with its single fixed entry. The table is written before the id
// advances, so the entry and its element share the same id.
juce::PopupMenu defaultUserSubMenu (int& id, juce::XmlElement* level, EquipMenu::IdTable& table)
{
    juce::PopupMenu sub;
    table[id] = level;
    sub.addItem (id++, MenuTexts::addRemove, true);
    return sub;
}
} // namespace

// The bases are tested from the highest down, so each test needs only a lower bound: 20005 fails
// the first three and is a chain. Reordering the tests would let a low base claim the ids above
// it.
EquipMenu::Kind EquipMenu::kindOf (int id) noexcept
{
    if (id >= dualMonoBase)
        return Kind::dualMono;
    if (id >= userBase)
        return Kind::userPreset;
    if (id >= factoryBase)
        return Kind::factoryPreset;
    if (id >= chainBase)
        return Kind::chain;
    if (id >= unitBase)
        return Kind::unit;
    return Kind::none;
}

juce::XmlElement* EquipMenu::findServer (juce::XmlElement* root, const juce::String& serverName)
{
    // The attribute must be present as well as equal, because a missing one reads as an empty
    // string and would match an empty server name. A null root gives null, so the result of one
    // lookup can be passed straight to the next.
    if (root != nullptr)
        for (auto* child : root->getChildIterator())
            if (child->hasAttribute ("name") && child->getStringAttribute ("name") == serverName)
                return child;
    return nullptr;
}

juce::XmlElement* EquipMenu::findChildIgnoringCase (juce::XmlElement* parent, const juce::String& tag)
{
    if (parent != nullptr)
        for (auto* child : parent->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;
    return nullptr;
}

std::optional<std::pair<int, int>> EquipMenu::pairIds (const juce::XmlElement& pair)
{
    const auto left = IdText::attribute (pair, "left");
    const auto right = IdText::attribute (pair, "right");
    // One unreadable side refuses the whole pair, and the log shows both attributes as they were
    // written.
    if (! left.has_value() || ! right.has_value())
    {
        juce::Logger::writeToLog (MenuTexts::pairIdRefused + pair.getStringAttribute ("left") + ", "
                                  + pair.getStringAttribute ("right"));
        return std::nullopt;
    }
    return std::pair<int, int> { *left, *right };
}

juce::String EquipMenu::withoutNumber (const juce::String& longName)
{
    // Cuts at the first " (#" and drops all that follows: "Comp (#2)" becomes "Comp", and a name
    // without it is returned whole.
    const int cut = longName.indexOf (" (#");
    return cut < 0 ? longName : longName.substring (0, cut);
}

std::shared_ptr<Equip> EquipMenu::find (const EquipMap& units, int equipId)
{
    const auto it = units.find (equipId);
    return it == units.end() ? nullptr : it->second;
}

void EquipMenu::addItem (juce::PopupMenu& menu, int id, std::unique_ptr<juce::PopupMenu::CustomComponent> item,
                         const juce::String& title, bool enabled)
{
    juce::PopupMenu::Item entry (title);
    entry.itemID = id;
    entry.isEnabled = enabled;
    // The menu item holds its component by reference count, so the unique pointer must give up
    // ownership here or the component would be deleted twice.
    entry.customComponent = item.release();
    menu.addItem (std::move (entry));
}

void EquipMenu::append (juce::PopupMenu& menu, const Sources& sources, Tables tables)
{
    auto add = [] (juce::PopupMenu& sub, int id, std::unique_ptr<MenuItem> item, const juce::String& title)
    {
        // Read before the call below, because the item may already have been moved from by the
        // time the other arguments are evaluated.
        const bool choosable = item->isChoosable();
        addItem (sub, id, std::move (item), title, choosable);
    };

    // Dual-mono pairs of the server, from the factory document.
    juce::PopupMenu dualMono;
    if (auto* list = findChildIgnoringCase (findServer (sources.factoryRoot, sources.serverName), "DualMono"))
    {
        int j = 0;
        for (auto* pair : list->getChildIterator())
        {
            const auto ids = pairIds (*pair);
            if (! ids.has_value())
                continue;
            // The position advances only for accepted pairs, so ids have no gaps: if the second of
            // three is refused, the others get 32000 and 32001.
            const int id = dualMonoBase + j++;
            tables.dualMono[id] = pair;
            const auto [leftId, rightId] = *ids;
            auto left = find (sources.equipment, leftId);
            auto right = find (sources.equipment, rightId);
            // The entry is named after the left unit alone. When that unit is not in the list, its
            // id stands in, as in "Unit 12"; the item still receives both pointers, either of
            // which may be empty.
            const auto name = left != nullptr ? withoutNumber (left->longName)
                                              : "Unit " + juce::String (leftId);
            add (dualMono, id, std::make_unique<MenuItem> (name, std::vector<std::shared_ptr<Equip>> { left, right }), name);
        }
    }

    // Rack presets: the factory's as installed, the user's with the server's elements made in
    // memory when missing (the preset dialog writes them with the file). Their entries are made
    // when the "Presets" submenu is shown: they are most of the menu's items.
    juce::PopupMenu::Item factory (MenuTexts::factory);
    factory.subMenu = std::make_unique<juce::PopupMenu>();
    if (auto* level = findChildIgnoringCase (findServer (sources.factoryRoot, sources.serverName), "RackPresets"))
    {
        if (sources.factorySubMenu)
        {
            factory.isEnabled = RackPresetMenu::hasEntries (*level);
            // The callback is copied into the lambda because the sources may be gone when the
            // submenu opens. The element is held as a plain pointer, which does not keep it alive.
            // Numbering restarts at the base on each showing, so reopening reuses the same ids.
            SubMenuItem::make (factory, [open = sources.factorySubMenu, level] {
                int id = factoryBase;
                return open (id, level);
            });
        }
    }

    juce::PopupMenu::Item user (MenuTexts::user);
    user.subMenu = std::make_unique<juce::PopupMenu>();
    if (sources.userRoot != nullptr)
    {
        auto* server = findServer (sources.userRoot, sources.serverName);
        if (server == nullptr)
        {
            // This changes the caller's document in memory, so a later call finds the element
            // instead of adding a second one.
            server = sources.userRoot->createNewChildElement ("Server");
            server->setAttribute ("name", sources.serverName);
        }
        auto* level = findChildIgnoringCase (server, "RackPresets");
        if (level == nullptr)
            level = server->createNewChildElement ("RackPresets");
        // Always "Add/Remove..." at least.
        user.isEnabled = true;
        if (sources.userSubMenu)
        {
            SubMenuItem::make (user, [open = sources.userSubMenu, level] {
                int id = userBase;
                return open (id, level);
            });
        }
        else
        {
            // Without a callback the submenu is filled at once, and its id goes into the user
            // table during the build.
            int userId = userBase;
            *user.subMenu = defaultUserSubMenu (userId, level, tables.user);
        }
    }
    else
    {
        user.isEnabled = false;
    }

    // Units, each under every category whose word its category holds.
    juce::PopupMenu categories[numWords];
    for (const auto& [equipId, unit] : sources.equipment)
    {
        if (unit == nullptr)
            continue;
        // An id of 19000 would become menu id 20000, which kindOf reads as a chain; a negative one
        // would fall below the unit range.
        if (equipId < 0 || equipId > maxEquipId)
        {
            log (MenuTexts::skippedUnitId + juce::String (equipId));
            continue;
        }
        // The words are plain ASCII: a byte search of the UTF-8 text finds exactly the
        // case-sensitive substrings, without decoding every character for every word.
        const char* category = unit->category.toRawUTF8();
        // The loop does not stop at the first match, so a unit whose category holds both
        // "compressor" and "limiter" appears in both submenus under the same menu id.
        for (int w = 0; w < numWords; ++w)
            if (std::strstr (category, categoryWords[w].word) != nullptr)
                add (categories[w], unitBase + equipId, std::make_unique<MenuItem> (unit->longName, unit), unit->longName);
    }

    // Chains by their own ids, shown with the status of the first row's left unit.
    juce::PopupMenu chains;
    for (const auto& [chainId, chain] : sources.chains)
    {
        if (chain == nullptr)
            continue;
        // Chain 10000 would become menu id 30000, the first factory preset.
        if (chainId < 0 || chainId > maxChainId)
        {
            log (MenuTexts::skippedChainId + juce::String (chainId));
            continue;
        }
        std::shared_ptr<Equip> first;
        // A chain without rows or without an equipment map keeps an empty pointer here, but still
        // gets its entry.
        if (! chain->rows.empty() && chain->equipment != nullptr)
            first = find (*chain->equipment, chain->rows.front().first);
        add (chains, chainBase + chainId, std::make_unique<MenuItem> (chain->name, first), chain->name);
    }

    auto appendIfAny = [&menu] (juce::PopupMenu& sub, const char* title)
    {
        if (sub.getNumItems() > 0)
            addSubMenu (menu, title, std::move (sub));
    };
    // The indices follow the order of categoryWords, while the order of these calls sets what the
    // user sees: saturation (5) comes before reverbs (4). Reordering the table means changing the
    // indices here too.
    appendIfAny (categories[0], MenuTexts::compressors);
    appendIfAny (categories[1], MenuTexts::limiters);
    appendIfAny (categories[2], MenuTexts::equalizers);
    appendIfAny (categories[3], MenuTexts::multiFunction);
    appendIfAny (dualMono, MenuTexts::dualMono);
    appendIfAny (categories[5], MenuTexts::saturation);
    appendIfAny (categories[4], MenuTexts::reverbs);
    appendIfAny (categories[6], MenuTexts::utilities);
    appendIfAny (categories[7], MenuTexts::other);
    appendIfAny (chains, MenuTexts::chains);

    // A menu item starts out enabled, so when no preset level or callback was found it has to be
    // switched off here.
    if (factory.customComponent == nullptr)
        factory.isEnabled = false; // nothing to list
    juce::PopupMenu presets;
    presets.addItem (std::move (factory));
    presets.addItem (std::move (user));
    // Added without the emptiness check, since it always holds the factory and user entries.
    addSubMenu (menu, MenuTexts::presets, std::move (presets));
}
