#pragma once

#include "rack/PanelComp.h"

/** The rack strip of a rack row whose unit this client cannot show: a left id the Session has
    no unit record for (every row, when the window opens while not connected), or a unit of a
    model this client does not know. Built from the row's two ids, with the unit record when
    there is one, so that strip index and slot stay equal and the rack configuration round-trips.

    It shows the unit's maker, name and thumbnail when known ("Unit" and the id otherwise), the
    slot's Mix knob, In/Out switch and meters like any strip (the mono plate and one meter for a
    mono unit or a row whose right id is 200; the pair's meters for two ids), and owns a
    PlaceholderTitleComp: gain strips and selectors, no panel.

    @code
    auto strip = std::make_unique<PlaceholderPanelComp> (slot, context, left, right, unitOrNull);
    strip->getLeftEquipId() == left;   // and the right id as given
    @endcode

    Ownership: owned by the editor; shares the optional unit record with the Session. Message
    thread only. */
class PlaceholderPanelComp : public PanelComp
{
public:
    /** `leftId`, `rightId`: the row's equipment ids. `unit`: the left id's unit record, or null. [message] */
    PlaceholderPanelComp (int slot, const PanelContext& context, int leftId, int rightId, std::shared_ptr<Equip> unit);
    ~PlaceholderPanelComp() override;

    //==============================================================================
    // [message]
    int getLeftEquipId() const override { return leftId; }
    int getRightEquipId() const override { return rightId; }

    /** Appends the title bar's entry: the ids without parameters. */
    void appendToRackPreset (juce::XmlElement* parent) override;

    std::shared_ptr<Equip> equip;

private:
    int leftId, rightId;
    bool mono, pair;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderPanelComp)
};
