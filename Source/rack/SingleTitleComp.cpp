/*
 * Joins one unit's panel to the common title bar. The constructor lets the panel recall a preset
 * entry before the gain strips and texts are added, and afterwards presets and link changes are
 * passed straight on to the panel, which must not be null.
 */
#include "rack/SingleTitleComp.h"

#include "panels/PanelTexts.h"
#include "session/Equip.h"

SingleTitleComp::SingleTitleComp (int slot_, Session* session_, std::shared_ptr<EquipComp> unitPanel,
                                  const juce::XmlElement* entry)
    : TitleComp (slot_, session_)
{
    jassert (unitPanel != nullptr); // the rack strip builds no title bar for a unit without a panel
    panel = std::move (unitPanel);
    refreshPresetSelector();

    if (entry != nullptr)
        panel->recallParamatersFromPreset (entry);

    const auto& unit = panel->getEquip();
    addAndMakeVisible (*panel);
    addGainStrips (unit != nullptr && unit->numChannels == 1, unit.get());
    // The panel was added after the base's controls and would cover them, so the bar's children
    // are raised above it again.
    keepBarInFront();

    linkSelector.setVisible (panel->hasLinkPairs());
    titleLabel.setText (unit != nullptr ? unit->longName : juce::String(), juce::dontSendNotification);

    // The selector kept the slot's Link value: the panel's pairs follow it from the start.
    const int mode = linkSelector.getSelectedId();
    // Any other id, such as no selection, leaves the panel's link mode as the panel set it up.
    if (mode == EquipComp::linkAbsolute || mode == EquipComp::linkRelative)
        panel->setLink (mode);
}

void SingleTitleComp::resized()
{
    TitleComp::resized();
    const auto& plate = panel->getBackground();
    panel->setSize (plate.getWidth(), plate.getHeight());
    panel->setCentrePosition (getWidth() / 2 + 2, getHeight() / 2);
}

void SingleTitleComp::appendToRackPreset (juce::XmlElement* parent)
{
    if (parent != nullptr)
        panel->appendToRackPreset (parent->createNewChildElement (PanelText::presetSingle));
}

void SingleTitleComp::recallPreset (juce::XmlElement* entry)
{
    if (entry != nullptr)
        panel->recallParamatersFromPreset (entry);
}

void SingleTitleComp::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &linkSelector)
        panel->setLink (linkSelector.getSelectedId());
    // The base handler runs for the link selector as well.
    TitleComp::comboBoxChanged (box);
}
