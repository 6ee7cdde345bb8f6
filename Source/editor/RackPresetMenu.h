#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EquipMenu.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The rack presets' side of the equipment menu: one level of the "Factory" or "User" submenu
    built from a "RackPresets" or category element of a preset document, and the reading of the
    unit entries ("Single", "Dual") inside a preset, which the menu and the recall share.

    @code
    const auto units = session->getEquipList();
    RackPresetMenu::Level level { units, userPresetMap, true, EquipMenu::dualMonoBase };
    int id = EquipMenu::userBase;
    auto sub = RackPresetMenu::build (id, rackPresets, level);
    if (level.notListed > 0)
        RackPresetMenu::logNotListed (level.notListed);
    @endcode

    Ids are handed out depth-first in document order, one per preset and, in a user menu, one
    per "Add/Remove..." item (the level itself goes into the table under that id). A submenu
    never hands out an id at or past its end, so that it cannot take the ids of the next range:
    what does not fit is counted, not listed.

    With Level::subLevel set, a category's entries are made only when its submenu is shown
    (SubMenuItem): the category takes the ids its entries would have, and subLevel builds them
    under exactly those ids, no further than the next entry's first id, when the menu holding
    the category opens. Without it every level is built at once.

    The files are outside input: an entry's "id" that is not a plain decimal number names no
    unit, and so does a "Single" whose "name" (the unit's short name, "UA_1176_2") belongs to
    another model than the unit of its id, as after a server renumbered its units. Such an
    entry's preset shows "Unavailable" and cannot be chosen.

    Message thread; the caller holds the preset store's lock while a document is read. */
class RackPresetMenu
{
public:
    /** What one build works with and what it reports. */
    struct Level
    {
        const EquipMenu::EquipMap& units;   ///< a copy of the Session's equipment table
        EquipMenu::IdTable& table;          ///< the window's factory or user preset table
        bool user = false;                  ///< user menus begin each level with "Add/Remove..."
        int endId = EquipMenu::userBase;    ///< the first id this submenu may not use
        int notListed = 0;                  ///< presets left out for want of ids
        /** Builds a category's level from id up to (not including) endId when it is shown;
            empty: categories are built with their parent. */
        std::function<juce::PopupMenu (int& id, juce::XmlElement* level, int endId)> subLevel = {};
    };

    // [message]
    /** One level of a preset submenu; id is the next free menu id and is advanced. */
    static juce::PopupMenu build (int& id, juce::XmlElement* level, Level& context);

    /** Advances id past the ids build would hand out for level, without building anything. */
    static void skip (int& id, const juce::XmlElement& level, bool user, int endId);

    /** True when a build of level from a free id would list anything but "Add/Remove...". */
    static bool hasEntries (const juce::XmlElement& level);

    /** Logs how many presets a build left out. */
    static void logNotListed (int count);

    // [any]
    /** The model id within a unit's short name: the name without its last "_N" ("UA_1176_2"
        gives "UA_1176"); a name without such an ending is returned whole. */
    static juce::String modelOf (const juce::String& unitName);

    /** True when a unit's short name is the model id itself or the model id followed by "_N":
        modelOf (unitName) == model, without making strings. */
    static bool namesModel (const juce::String& unitName, const juce::String& model);

    /** An entry's "id" text as an equipment id; a text that is not a plain decimal integer
        (blanks around it allowed) gives nothing. */
    static std::optional<int> parseId (const juce::String& text);

    /** The unit a "Single" element names: found by its id, and, when the entry has a "name",
        of the model that name gives (the name itself or the name without its last "_N").
        A missing "id" counts as 0. Null otherwise. */
    static std::shared_ptr<Equip> unitFor (const juce::XmlElement& single, const EquipMenu::EquipMap& units);

    /** unitFor with the entry's "id" text already read. */
    static std::shared_ptr<Equip> unitFor (const juce::XmlElement& single, const juce::String& idText,
                                           const EquipMenu::EquipMap& units);

    /** The units a preset's menu item stands for: each "Single" with an "id", and each child
        with an "id" of each "Dual" (a missing unit as an empty pointer). */
    static std::vector<std::shared_ptr<Equip>> unitsOf (const juce::XmlElement& preset, const EquipMenu::EquipMap& units);

    /** True when element is root or lies anywhere inside it. */
    static bool isWithin (const juce::XmlElement* root, const juce::XmlElement* element);
};
