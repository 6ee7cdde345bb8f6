#pragma once

#include "rack/PanelComp.h"

/** The rack strip of a dual-mono pair: two units of one model used as the left and the right
    channel. It shows the left unit's maker and its name up to " (#" ("UA 1176 (#1)" shows
    "UA 1176"), the left unit's thumbnail, the stereo plate and two meters, and owns a
    DualTitleComp with both units' panels (a PlaceholderTitleComp when this client has no panel
    for their model).

    @code
    auto strip = std::make_unique<DualPanelComp> (slot, context, leftUnit, rightUnit, dualEntry);
    @endcode

    Ownership: owned by the editor; shares the unit records with the Session. Message thread. */
class DualPanelComp : public PanelComp
{
public:
    /** `left`, `right`: real unit records, not null. `entry`: null, or a rack preset's "Dual"
        element; with at least two children the left unit takes the first's values and the
        right unit the second's. [message] */
    DualPanelComp (int slot, const PanelContext& context, std::shared_ptr<Equip> left, std::shared_ptr<Equip> right,
                   juce::XmlElement* entry);
    ~DualPanelComp() override;

    //==============================================================================
    // [message]
    int getLeftEquipId() const override;
    int getRightEquipId() const override;

    /** Appends the title bar's "Dual" entry. */
    void appendToRackPreset (juce::XmlElement* parent) override;

    std::shared_ptr<Equip> leftEquip;
    std::shared_ptr<Equip> rightEquip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualPanelComp)
};
