/*
 * Turns one level of a preset document into a popup menu and resolves the unit entries inside a
 * preset to units of the equipment table. build walks the elements depth-first, records each id's
 * element in the context's table and has a MenuItem judge the units that unitsOf finds. skip
 * counts ids by the same walk, so a change to how build hands them out must be made in both.
 * Deferred submenus hold bare element pointers, so the document must still exist when they open.
 */
#include "editor/RackPresetMenu.h"

#include "editor/MenuItem.h"
#include "editor/MenuTexts.h"
#include "editor/PresetTexts.h"
#include "editor/SubMenuItem.h"
#include "params/IdText.h"

#include <limits>

namespace
{
bool hasTag (const juce::XmlElement& e, const char* tag) { return e.getTagName().equalsIgnoreCase (tag); }

/** The presets inside a category (any depth) that a full menu leaves out with it. */
int countPresets (const juce::XmlElement& level)
{
    // Only presets count; categories add what they contain, and other tags are ignored.
    int n = 0;
    for (auto* child : level.getChildIterator())
    {
        if (hasTag (*child, PresetText::preset))
            ++n;
        else if (hasTag (*child, PresetText::category))
            n += countPresets (*child);
    }
    return n;
}
} // namespace

juce::PopupMenu RackPresetMenu::build (int& id, juce::XmlElement* level, Level& context)
{
    juce::PopupMenu menu;
    if (level == nullptr)
        return menu;

    if (context.user)
    {
        // With no id left even for "Add/Remove...", the level stays empty and its presets are all
        // counted as left out.
        if (id >= context.endId)
        {
            context.notListed += countPresets (*level);
            return menu;
        }
        context.table[id] = level;
        menu.addItem (id++, MenuTexts::addRemove, true);
    }

    for (auto* child : level->getChildIterator())
    {
        if (hasTag (*child, PresetText::preset))
        {
            if (id >= context.endId)
            {
                ++context.notListed;
                // The loop goes on so that later presets are counted too. With endId 1000 and id
                // 999, one preset is listed and each one after it adds to notListed.
                continue;
            }
            context.table[id] = child;
            const auto name = child->getStringAttribute (PresetText::name);
            auto item = std::make_unique<MenuItem> (name, unitsOf (*child, context.units));
            // Read before the item is moved into the menu, after which the pointer is empty.
            const bool choosable = item->isChoosable();
            EquipMenu::addItem (menu, id++, std::move (item), name, choosable);
        }
        else if (hasTag (*child, PresetText::category))
        {
            if (id >= context.endId)
            {
                context.notListed += countPresets (*child);
                continue;
            }
            juce::PopupMenu::Item item (child->getStringAttribute (PresetText::name));
            item.isEnabled = true;
            if (context.subLevel)
            {
                // skip reserves the ids the category would use. From id 10, a user category with
                // two presets takes 10 to 12 and leaves id at 13, which is both its end and the
                // next entry's first id.
                const int first = id;
                skip (id, *child, context.user, context.endId);
                // Everything is captured by value because the callback runs after build has
                // returned, when id and context may be gone. A fresh copy of first is advanced at
                // each opening, so the ids come out the same every time.
                SubMenuItem::make (item, [open = context.subLevel, first, end = id, child] {
                    int next = first;
                    return open (next, child, end);
                });
            }
            else
            {
                item.subMenu = std::make_unique<juce::PopupMenu> (build (id, child, context));
            }
            menu.addItem (std::move (item));
        }
    }
    return menu;
}

// Takes one id for a user level's "Add/Remove..." and one per preset; a category itself costs none
// beyond those of its own level.
void RackPresetMenu::skip (int& id, const juce::XmlElement& level, bool user, int endId)
{
    // As build: once id reaches endId it moves no further, whatever follows.
    if (user && id < endId)
        ++id;
    for (auto* child : level.getChildIterator())
    {
        if (id >= endId)
            return;
        if (hasTag (*child, PresetText::preset))
            ++id;
        else if (hasTag (*child, PresetText::category))
            skip (id, *child, user, endId);
    }
}

bool RackPresetMenu::hasEntries (const juce::XmlElement& level)
{
    // A category counts even when it is empty, since build lists it all the same.
    for (auto* child : level.getChildIterator())
        if (hasTag (*child, PresetText::preset) || hasTag (*child, PresetText::category))
            return true;
    return false;
}

void RackPresetMenu::logNotListed (int count)
{
    juce::Logger::writeToLog (" " + juce::String (PresetText::presetsNotListed) + juce::String (count));
}

juce::String RackPresetMenu::modelOf (const juce::String& unitName)
{
    const int cut = unitName.lastIndexOfChar ('_');
    if (cut < 0)
        return unitName;
    const auto number = unitName.substring (cut + 1);
    // The test for an empty ending is needed because containsOnly accepts an empty text: "UA_" is
    // returned whole.
    return number.isNotEmpty() && number.containsOnly ("0123456789") ? unitName.substring (0, cut) : unitName;
}

bool RackPresetMenu::namesModel (const juce::String& unitName, const juce::String& model)
{
    // Compared byte by byte in place (UTF-8 texts are equal when their bytes are): a menu of a
    // thousand presets checks thousands of names.
    const char* u = unitName.toRawUTF8();
    // If unitName is the shorter text, its closing zero differs from *m and ends the loop before u
    // can run past it.
    for (const char* m = model.toRawUTF8(); *m != 0; ++m, ++u)
        if (*u != *m)
            return false;
    // Tested before the ending, so "UA_1176" names the model "UA_1176" although its own last part
    // is all digits.
    if (*u == 0)
        return true;
    // Steps over the underscore and refuses a name that ends right after it.
    if (*u++ != '_' || *u == 0)
        return false;
    for (; *u != 0; ++u)
        if (*u < '0' || *u > '9')
            return false;
    return true;
}

std::optional<int> RackPresetMenu::parseId (const juce::String& text)
{
    return IdText::parse (text);
}

std::shared_ptr<Equip> RackPresetMenu::unitFor (const juce::XmlElement& single, const EquipMenu::EquipMap& units)
{
    // The default of 0 is supplied here alone; the overload below sees just the text and cannot
    // tell a missing id from an empty one.
    if (! single.hasAttribute (PresetText::unitId))
        return unitFor (single, juce::String ("0"), units);
    return unitFor (single, single.getStringAttribute (PresetText::unitId), units);
}

std::shared_ptr<Equip> RackPresetMenu::unitFor (const juce::XmlElement& single, const juce::String& idText,
                                               const EquipMenu::EquipMap& units)
{
    const auto equipId = parseId (idText);
    if (! equipId.has_value())
        return nullptr;
    auto unit = EquipMenu::find (units, *equipId);
    if (unit == nullptr)
        return nullptr;
    // Each attribute is looked up once: an empty text is told apart from a missing one only
    // when it turns up.
    const auto& name = single.getStringAttribute (PresetText::name);
    // A missing name skips the model check, while one that is present but empty is checked and
    // fails against any model that is not empty.
    if ((name.isNotEmpty() || single.hasAttribute (PresetText::name)) && ! namesModel (name, unit->model))
        return nullptr;
    return unit;
}

std::vector<std::shared_ptr<Equip>> RackPresetMenu::unitsOf (const juce::XmlElement& preset, const EquipMenu::EquipMap& units)
{
    std::vector<std::shared_ptr<Equip>> found;
    found.reserve (4);
    // An entry without an id adds nothing, where the shorter unitFor would read it as 0. A unit
    // not found is still added, as an empty pointer, so that groupStatus makes the preset
    // unchoosable.
    const auto add = [&] (const juce::XmlElement& single)
    {
        const auto& idText = single.getStringAttribute (PresetText::unitId);
        if (idText.isNotEmpty() || single.hasAttribute (PresetText::unitId))
            found.push_back (unitFor (single, idText, units));
    };
    // Document order and repeats are kept, so a unit named twice is priced twice in the group's
    // sum.
    for (auto* entry : preset.getChildIterator())
    {
        // Exact tags, as the recall takes them (hasTagName would ignore the case).
        if (entry->getTagName() == PresetText::dual)
        {
            // The children of a pair are taken whatever their tag, as long as they have an id.
            for (auto* single : entry->getChildIterator())
                add (*single);
        }
        else if (entry->getTagName() == PresetText::single)
        {
            add (*entry);
        }
    }
    return found;
}

// Compares addresses and never reads through element, searching the whole tree when it is not
// there.
bool RackPresetMenu::isWithin (const juce::XmlElement* root, const juce::XmlElement* element)
{
    if (root == nullptr || element == nullptr)
        return false;
    if (root == element)
        return true;
    for (auto* child : root->getChildIterator())
        if (isWithin (child, element))
            return true;
    return false;
}
