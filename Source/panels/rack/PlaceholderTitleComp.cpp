/*
 * Builds the title bar of a strip whose units are shown without a panel, from their ids and
 * whatever records exist. The constructor chooses mono or stereo gain controls and the texts, and
 * every use of a record allows for null. The ids are kept beside the records so that
 * appendToRackPreset can still write a unit that has no record. With no panel to set, recallPreset
 * changes nothing.
 */
#include "panels/rack/PlaceholderTitleComp.h"

#include "panels/PanelTexts.h"
#include "panels/rack/MonoMeterGainComp.h"
#include "panels/rack/PanelComp.h"
#include "panels/rack/StereoMeterGainComp.h"
#include "session/Equip.h"

#include <initializer_list>

namespace
{
// The id is written even without a record; only the name attribute is then left out.
void appendSingle (juce::XmlElement& parent, int id, const Equip* unit)
{
    auto* single = parent.createNewChildElement (PanelText::presetSingle);
    if (unit != nullptr)
        single->setAttribute (PanelText::presetName, unit->shortName);
    single->setAttribute (PanelText::presetUnitId, id);
}
} // namespace

PlaceholderTitleComp::PlaceholderTitleComp (int slot_, Session* session_, int leftId_, int rightId_,
                                            std::shared_ptr<Equip> left, std::shared_ptr<Equip> right)
    : TitleComp (slot_, session_), leftId (leftId_), rightId (rightId_), leftUnit (std::move (left)),
      rightUnit (std::move (right))
{
    // Nothing here ticks without a panel: the unit's name stays in place of the countdown.
    stopTimer();
    timeLabel.setVisible (false);
    titleLabel.setVisible (true);
    for (auto* c : std::initializer_list<juce::Component*> { &presetSelector, &saveButton, &deleteButton })
        c->setVisible (false);

    // Reads the member leftUnit, because the parameter left was moved from in the initialiser list
    // and is now null.
    const bool mono = isMonoStrip (rightId, leftUnit.get());
    if (mono)
    {
        // The right control gets the next slot: a strip at slot 2 passes 2 and 3.
        leftGainMeter = std::make_unique<MonoMeterGainComp> (slot, session);
        rightGainMeter = std::make_unique<MonoMeterGainComp> (slot + 1, session);
        formatLabel.setText (PanelText::formatMono, juce::dontSendNotification);
    }
    else
    {
        leftGainMeter = std::make_unique<StereoMeterGainComp> (slot, session);
        rightGainMeter = std::make_unique<StereoMeterGainComp> (slot + 1, session);
        formatLabel.setText (PanelText::formatStereo, juce::dontSendNotification);
        // A missing record counts as an ordinary unit and keeps the selector visible.
        msSelector.setVisible (leftUnit == nullptr || leftUnit->category != PanelText::chainCategory);
    }
    conversionLabel.setText (PanelText::conversionCaption + (leftUnit != nullptr ? leftUnit->converter : juce::String()),
                             juce::dontSendNotification);

    addAndMakeVisible (*leftGainMeter);
    addAndMakeVisible (*rightGainMeter);

    auto name = nameOf (leftId, leftUnit.get());
    // Two different units share one title, the left unit's name cut before its number. JUCE
    // returns the whole text when the mark does not occur, so an unnumbered name stays as it is.
    if (isPair (leftId, rightId))
        name = name.upToFirstOccurrenceOf (PanelText::unitNumberStart, false, false);
    titleLabel.setText (name, juce::dontSendNotification);
}

bool PlaceholderTitleComp::isMonoStrip (int rightId, const Equip* left) noexcept
{
    // Two different one-channel units, say ids 7 and 8, are not a mono strip; the same one-channel
    // unit on both sides is.
    return rightId == PanelComp::noRightUnit || (left != nullptr && left->numChannels == 1 && rightId == left->id);
}

bool PlaceholderTitleComp::isPair (int leftId, int rightId) noexcept
{
    // Ids 7 and 8 are a pair, while 7 and 7 are one unit and give a single preset entry.
    return rightId != leftId && rightId != PanelComp::noRightUnit;
}

juce::String PlaceholderTitleComp::nameOf (int id, const Equip* unit)
{
    return unit != nullptr ? unit->longName : PanelText::unitWithoutRecord + juce::String (id);
}

void PlaceholderTitleComp::appendToRackPreset (juce::XmlElement* parent)
{
    if (parent == nullptr)
        return;
    if (! isPair (leftId, rightId))
    {
        appendSingle (*parent, leftId, leftUnit.get());
        return;
    }
    auto* dual = parent->createNewChildElement (PanelText::presetDual);
    appendSingle (*dual, leftId, leftUnit.get());
    appendSingle (*dual, rightId, rightUnit.get());
}

void PlaceholderTitleComp::recallPreset (juce::XmlElement*)
{
}

void PlaceholderTitleComp::timerCallback()
{
}
