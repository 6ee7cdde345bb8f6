#pragma once

#include "rack/TitleComp.h"

/** The title bar of a rack strip that holds one unit, mono or stereo: its one panel, centred,
    whose own left and right controls the slot's link selector links (EquipComp::setLink).

    Built complete by the rack strip, which hands it the unit's panel from the factory:

    @code
    auto panel = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context, unit));
    if (panel != nullptr)
        titleComp = std::make_shared<SingleTitleComp> (slot, session, panel, singleEntry);
    @endcode

    A mono unit (Equip::numChannels 1) gets mono gain strips and "Format: Mono"; any other unit
    stereo gain strips, "Format: Stereo" and the mid/side selector unless its category is
    "chain". The link selector shows only for a panel with link pairs of its own; the slot's
    Link value, which the selector keeps, is applied to the panel at once.

    Ownership: shared by its rack strip; shares the panel, owns the gain strips. Message thread. */
class SingleTitleComp : public TitleComp
{
public:
    /** `unitPanel`: the factory's panel of the unit, not null. `entry`: null, or a rack preset's
        "Single" element whose values the unit takes. [message] */
    SingleTitleComp (int slot, Session* session, std::shared_ptr<EquipComp> unitPanel,
                     const juce::XmlElement* entry = nullptr);

    //==============================================================================
    // [message]
    /** The title bar's layout, then the panel at the size of its front plate (0 x 0 without
        one), centred at (w / 2 + 2, h / 2). */
    void resized() override;

    /** Appends a "Single" element filled by the panel. */
    void appendToRackPreset (juce::XmlElement* parent) override;

    /** The panel's unit takes the values of a "Single" element; null recalls nothing. */
    void recallPreset (juce::XmlElement* entry) override;

    /** The link selector sets the panel's link mode; every selector then goes on to the title
        bar's own handler (unit presets). */
    void comboBoxChanged (juce::ComboBox* box) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleTitleComp)
};
