/*
 * Reduces the common title bar to what works without a panel: the base constructor builds
 * everything, then this one stops the tick, hides the preset controls and adds the gain strips.
 * The static functions judge the row's ids and record, and PlaceholderPanelComp uses them too, so
 * the plate, the meters and the gain strips agree.
 */
#include "rack/PlaceholderTitleComp.h"

#include "panels/PanelTexts.h"
#include "rack/PanelComp.h"
#include "session/Equip.h"

#include <initializer_list>

namespace
{
void appendSingle (juce::XmlElement& parent, int id, const Equip* unit)
{
    auto* single = parent.createNewChildElement (PanelText::presetSingle);
    // Without a record the entry has no name attribute, and the id alone tells which unit it was.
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
    stopTicking();
    timeLabel.setVisible (false);
    titleLabel.setVisible (true);
    // The base constructor has made these three visible.
    for (auto* c : std::initializer_list<juce::Component*> { &presetSelector, &saveButton, &deleteButton })
        c->setVisible (false);

    addGainStrips (isMonoStrip (rightId, leftUnit.get()), leftUnit.get());

    auto name = nameOf (leftId, leftUnit.get());
    if (isPair (leftId, rightId))
        name = name.upToFirstOccurrenceOf (PanelText::unitNumberStart, false, false);
    titleLabel.setText (name, juce::dontSendNotification);
}

bool PlaceholderTitleComp::isMonoStrip (int rightId, const Equip* left) noexcept
{
    // A right id of 200 is enough without a record. Otherwise the record must have one channel and
    // the right id must repeat its id: 7 and 7 is mono only for a one-channel unit 7.
    return rightId == PanelComp::noRightUnit || (left != nullptr && left->numChannels == 1 && rightId == left->id);
}

bool PlaceholderTitleComp::isPair (int leftId, int rightId) noexcept
{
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
