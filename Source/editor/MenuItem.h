#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

#include "session/Equip.h"

/** One entry of the equipment menu drawn as its name and a status: why the entry cannot be
    chosen, or what it costs per hour. An item stands for one unit (also a chain, by the chain's
    first unit) or for a group of units (a dual-mono pair, a rack preset).

    @code
    juce::PopupMenu::Item item;
    auto* drawn = new MenuItem (unit->longName, unit);
    item.itemID = 1000 + unit->id;
    item.isEnabled = drawn->isChoosable();
    item.customComponent = drawn;             // the menu owns it from here
    @endcode

    The status is worked out once, when the item is made, from one Equip::getStatus() copy per
    unit; an open menu does not follow later status replies. A unit that the caller could not
    find (an empty pointer) makes the item "Unavailable" and not choosable. The item is chosen
    only by a mouse press on it while it and its parents are enabled.

    The two labels are made when the item is first laid out (or asked for), so that a menu of
    hundreds of entries costs components only for the items of the submenus actually opened.
    Message thread only; owned by the menu it is added to. */
class MenuItem : public juce::PopupMenu::CustomComponent
{
public:
    /** What an item shows beside its name. */
    struct Status
    {
        juce::String text;
        std::optional<juce::Colour> colour;   ///< unset: the label's own colour
        bool choosable = true;
    };

    // [message]
    /** An item for one unit (or a chain, given its first unit); unit may be empty. */
    MenuItem (const juce::String& name, std::shared_ptr<Equip> unit);

    /** An item for a group of units; any of them may be empty. */
    MenuItem (const juce::String& name, const std::vector<std::shared_ptr<Equip>>& units);

    // [any]
    /** The status of one unit, from its records as they stand now. */
    static Status unitStatus (const Equip* unit);

    /** The status of a group of units, from their records as they stand now. */
    static Status groupStatus (const std::vector<std::shared_ptr<Equip>>& units);

    /** The price text of a sum of hourly prices: two decimals and " cr/hr". */
    static juce::String priceText (double creditsPerHour);

    // [message]
    bool isChoosable() const noexcept { return status.choosable; }
    const Status& getStatus() const noexcept { return status; }
    const juce::Label& getNameLabel() const;
    const juce::Label& getStatusLabel() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    static constexpr int width = 300, height = 18;

private:
    MenuItem (const juce::String& name, Status statusToShow);
    void makeLabels() const;

    juce::String name;
    Status status;
    // Made on first use; the item's own children from then on.
    mutable std::unique_ptr<juce::Label> statusLabel, nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuItem)
};
