#pragma once

#include "rack/TitleComp.h"

/** The title bar of a rack strip whose unit this client cannot show: a unit of a model it has
    no panel for, or a rack row naming a unit the Session does not know. It has no panel, so no
    unit presets, no countdown and no preview; it keeps what belongs to the slot: both gain
    strips (the mono kind when the strip holds one mono unit) and the Link and M/S selectors
    bound to the slot, so that a move carries all seven slot settings. The link selector stays
    hidden (there are no controls to link); the mid/side selector shows for a stereo strip
    unless the unit's category is "chain".

    @code
    titleComp = std::make_shared<PlaceholderTitleComp> (slot, session, leftId, rightId, unit, nullptr);
    @endcode

    Its rack-preset entry keeps the strip's place and units: a "Single" (or, for a pair, a "Dual"
    of two) with the equipment ids and no parameters. Ownership: shared by its rack strip; owns
    the gain strips; shares the optional unit records with the Session. Message thread. */
class PlaceholderTitleComp : public TitleComp
{
public:
    /** `leftId`, `rightId`: the strip's equipment ids (right 200: one mono unit; equal to the
        left: one stereo unit; otherwise a pair). `left`, `right`: the unit records, when the
        Session has them; either may be null. [message] */
    PlaceholderTitleComp (int slot, Session* session, int leftId, int rightId,
                          std::shared_ptr<Equip> left, std::shared_ptr<Equip> right);

    //==============================================================================
    // [message]
    /** Appends a "Single" with the unit's id (a "Dual" of two for a pair), without parameters. */
    void appendToRackPreset (juce::XmlElement* parent) override;

    /** Recalls nothing: there are no parameters to set. */
    void recallPreset (juce::XmlElement* entry) override;

    /** Nothing to show in time: no countdown, no preview. */
    void timerCallback() override;

    /** True when the strip stands for one mono unit. */
    static bool isMonoStrip (int rightId, const Equip* left) noexcept;

    /** True when the ids name two units (a dual-mono pair). */
    static bool isPair (int leftId, int rightId) noexcept;

    /** The name shown for a unit: its long name, or a text with its id without a record. */
    static juce::String nameOf (int id, const Equip* unit);

private:
    int leftId, rightId;
    std::shared_ptr<Equip> leftUnit, rightUnit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderTitleComp)
};
