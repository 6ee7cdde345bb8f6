#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EquipComp;

/** The unit-preset operations of a title bar's preset selector, on the presets of the shown
    panel's model in its preset store (PresetStore): filling the selector, recalling the chosen
    preset, storing the unit's values as a new user preset under a typed name, and deleting the
    shown user preset. Every change goes into the store's one user tree and the whole user file
    is written from it, so presets stored by other panels or by the rack presets stay.

    The selector lists the model's factory presets with item ids 1001 upward, then a separator,
    then the user presets with ids 2001 upward; an item's id is the base plus the preset's
    position among the model element's children, and a preset without a name has no item. The
    selector also keeps, in its properties, the whole preset each item stood for when it was
    filled, so that a recall or a delete acts on that preset even after the list changed.

    @code
    UnitPresets::fillSelector (presetSelector, *panel);                       // refresh
    UnitPresets::recallChosen (presetSelector, *panel);                       // on a choice
    UnitPresets::startNaming (presetNameLabel);                               // the save button
    UnitPresets::finishNaming (presetNameLabel, presetSelector, *panel);      // its editor closed
    UnitPresets::deleteShown (presetSelector, *panel);                        // the delete button
    @endcode

    No instances. Threads: message thread only; the store's lock is taken inside. */
class UnitPresets
{
public:
    static constexpr int factoryFirstId = 1001;
    static constexpr int userFirstId = 2001;

    // [message]
    /** Rebuilds the selector without notification and leaves nothing chosen ("<Presets>").
        Hidden when the model has no preset element in either file, shown otherwise. */
    static void fillSelector (juce::ComboBox& selector, const EquipComp& panel);

    /** Recalls the preset of the chosen item (id 2001 and up user, 1001 to 1999 factory): the
        one at the item's position, also among presets of one name. The selector keeps what each
        item listed: should the presets have changed since it was filled, the preset of that
        content is found wherever it went (logged), and without one nothing happens (logged).
        @returns true when one was recalled; nothing happens for another id or an empty text. */
    static bool recallChosen (const juce::ComboBox& selector, EquipComp& panel);

    /** Stores the unit's current values as the last user preset of its model, named `name`
        (taken as typed; a name already used gives a second preset of that name), and writes
        the user file. @returns true when stored (the file may still have failed, which is
        logged); false for an empty name or without a user model element. */
    static bool saveNew (EquipComp& panel, const juce::String& name);

    /** Removes the chosen user preset (only while one with an id from 2001 is chosen): exactly
        the preset that recallChosen would recall, never another of the same name. Whenever the panel has a user model element
        the user file is written, even when nothing was removed. Refills the selector.
        @returns true when a preset was removed. */
    static bool deleteShown (juce::ComboBox& selector, EquipComp& panel);

    /** The save button: shows the name field (over the selector) and opens its editor, empty. */
    static void startNaming (juce::Label& nameLabel);

    /** The name field's editor closed. Return or a focus change put the typed text into the
        label, Escape left it empty: a non-empty text becomes a new user preset (saveNew). In
        every case the label is emptied without notification and hidden, and the selector is
        refilled. @returns true when a preset was stored. */
    static bool finishNaming (juce::Label& nameLabel, juce::ComboBox& selector, EquipComp& panel);

    UnitPresets() = delete;
};
