#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "session/Chain.h"
#include "session/Equip.h"

/** The equipment menu of the rack's context menu: the server's units sorted into category
    submenus, the factory file's dual-mono pairs for the server, the server's chains and the
    rack presets, each entry drawn by a MenuItem with its status.

    All entries share one id space, decoded by range (kindOf):
    1000 + equipment id a unit, 20000 + chain id a chain, 30000 up the factory rack presets,
    31000 up the user rack presets and their "Add/Remove..." items, 32000 + position the
    dual-mono pairs. Ids below 1000 belong to the caller's own items.

    @code
    EquipMenu::Sources sources;
    sources.equipment = session->getEquipList();
    sources.chains = session->getChainList();
    sources.serverName = session->getServerName();
    sources.factoryRoot = factoryRoot;  // the two preset documents, or null
    sources.userRoot = userRoot;
    EquipMenu::append (menu, sources, { dualMonoMap, factoryPresetMap, userPresetMap });
    @endcode

    Each call builds new items from the unit records as they stand at that moment; the rack
    presets' items are built from them each time their submenus are shown. Entries that
    name a unit the tables do not hold show "Unavailable" and cannot be chosen. Units and chains
    whose ids would leave their range are left out and logged. Message thread only; the caller
    holds whatever guards the two preset documents. */
class EquipMenu
{
public:
    using EquipMap = std::map<int, std::shared_ptr<Equip>>;
    using ChainMap = std::map<int, std::shared_ptr<Chain>>;
    using IdTable = std::map<int, juce::XmlElement*>;

    static constexpr int unitBase = 1000, chainBase = 20000, factoryBase = 30000, userBase = 31000,
                         dualMonoBase = 32000;
    static constexpr int maxEquipId = chainBase - unitBase - 1;   ///< 18999
    static constexpr int maxChainId = factoryBase - chainBase - 1; ///< 9999

    enum class Kind
    {
        none,           ///< below 1000: not an entry of this menu
        unit,
        chain,
        factoryPreset,
        userPreset,     ///< a user rack preset or an "Add/Remove..." item
        dualMono,
    };

    /** Builds one level of a rack-preset submenu from a "RackPresets" or category element; id
        is the next free menu id, advanced by one per entry. Called when the "Presets" submenu
        is shown, not while the menu is built (the menu may be gone by then, and the element
        taken out of its document). */
    using PresetSubMenu = std::function<juce::PopupMenu (int& id, juce::XmlElement* level)>;

    /** What the menu is built from. */
    struct Sources
    {
        EquipMap equipment;
        ChainMap chains;
        juce::String serverName;
        juce::XmlElement* factoryRoot = nullptr;  ///< the factory preset document, or null
        juce::XmlElement* userRoot = nullptr;     ///< the user preset document, or null; may gain the server's elements
        PresetSubMenu factorySubMenu;             ///< empty: an empty "Factory" submenu
        PresetSubMenu userSubMenu;                ///< empty: "Add/Remove..." alone
    };

    /** The window's id tables: menu id to the element of a preset document behind the entry.
        Building writes entries again under the same ids and never removes any. */
    struct Tables
    {
        IdTable& dualMono;
        IdTable& factory;
        IdTable& user;
    };

    // [message]
    /** Appends the equipment submenus to menu, after what it holds already, and fills tables. */
    static void append (juce::PopupMenu& menu, const Sources& sources, Tables tables);

    // [any]
    static Kind kindOf (int id) noexcept;

    /** The first child of root whose "name" is serverName exactly (any tag), or null. */
    static juce::XmlElement* findServer (juce::XmlElement* root, const juce::String& serverName);

    /** The first child of parent with the tag, letter case ignored, or null. */
    static juce::XmlElement* findChildIgnoringCase (juce::XmlElement* parent, const juce::String& tag);

    /** The equipment ids of a dual-mono pair element ("left", "right"; missing ones are 0), or
        nothing, with a log line, when either is present but not an id within range. */
    static std::optional<std::pair<int, int>> pairIds (const juce::XmlElement& pair);

    /** A unit's long name without the " (#N)" ending that tells units of one model apart. */
    static juce::String withoutNumber (const juce::String& longName);

    /** The unit with the id in units, or an empty pointer. */
    static std::shared_ptr<Equip> find (const EquipMap& units, int equipId);

    /** Adds a MenuItem under id, choosable only when its status allows it. */
    static void addItem (juce::PopupMenu& menu, int id, std::unique_ptr<juce::PopupMenu::CustomComponent> item,
                         const juce::String& title, bool enabled);
};
