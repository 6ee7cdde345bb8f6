#pragma once

#include "rack/PanelComp.h"

/** The rack strip of one unit, mono or stereo: the mono plate with one meter (the slot's left
    level) for a mono unit (Equip::numChannels 1), the stereo plate with two for any other.
    Its title bar is a SingleTitleComp with the unit's panel, or, for a unit whose model this
    client has no panel for, a PlaceholderTitleComp (gain strips and selectors only).

    @code
    auto strip = std::make_unique<SinglePanelComp> (slot, context, unit, singleEntry);  // entry may be null
    strip->getRightEquipId();   // the unit's id, or 200 for a mono unit
    @endcode

    A unit of category "chain" that does not head its chain (Equip::chainStart clear) has the
    Mix knob and the In/Out switch disabled: only the chain's first unit carries them.

    Ownership: owned by the editor; shares the unit record with the Session. Message thread. */
class SinglePanelComp : public PanelComp
{
public:
    /** `unit`: a real unit record, not null. `entry`: null, or a rack preset's "Single" element
        whose values the unit takes. [message] */
    SinglePanelComp (int slot, const PanelContext& context, std::shared_ptr<Equip> unit, juce::XmlElement* entry);
    ~SinglePanelComp() override;

    //==============================================================================
    // [message]
    /** The unit's id. */
    int getLeftEquipId() const override;

    /** The unit's id, or 200 for a mono unit. */
    int getRightEquipId() const override;

    /** Appends the title bar's "Single" entry. */
    void appendToRackPreset (juce::XmlElement* parent) override;

    std::shared_ptr<Equip> equip;

private:
    bool isMono() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SinglePanelComp)
};
