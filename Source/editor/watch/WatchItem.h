#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Equip;

/** One row of the watch list: the watched unit's name (or the chain's name it was added from)
    above its status, which updateStatus() recomputes from a consistent copy of the unit's
    status (Equip::getStatus). When the unit leaves "Unavailable" and the user asked for it, the
    row plays the system alert through the look and feel it was given.

    A row takes no mouse clicks, nor do its labels: every click over the list reaches the list.

    Ownership: owned by its WatchComp; shares the unit record with the Session; the look and feel
    is the window's and outlives it. Message thread only. */
class WatchItem : public juce::Component
{
public:
    static constexpr juce::uint32 updateColour = 0xffe56728, inRackColour = 0xff90ee90, unavailableColour = 0xffd3d3d3,
                                  noColour = 0x00000000, freeColour = 0xff90ee90, availableColour = 0xffffffff,
                                  labelBackground = 0xff111111;

    /** The status text and colour of a unit as its record stands now. */
    struct Status
    {
        juce::String text;
        juce::Colour colour;
    };

    /** An empty name shows the unit's long name. Sets the first status without any sound. */
    WatchItem (std::shared_ptr<Equip> unit, juce::LookAndFeel* lookAndFeel, juce::String name);  // [message]

    //==============================================================================
    // [message]
    /** Recomputes the status; with alert, plays the alert sound when the previous status was
        "Unavailable" and the new one is not. The previous status is kept in every case. */
    void updateStatus (bool alert);

    void resized() override;

    static Status statusOf (const Equip& unit);

    const std::shared_ptr<Equip>& getUnit() const noexcept { return unit; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getStatusLabel() const noexcept { return statusLabel; }

private:
    juce::Label nameLabel, statusLabel;
    std::shared_ptr<Equip> unit;
    juce::LookAndFeel* lookAndFeel;
    juce::String previousStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchItem)
};
