/*
 * Builds the title bar of a strip around one unit's panel, which it holds for its whole life and
 * lays out in its centre. The constructor recalls the preset entry, picks gain controls by the
 * unit's channel count, then applies the Link mode. Later calls pass preset recall, preset saving
 * and Link changes on to the panel.
 */
#include "panels/rack/SingleTitleComp.h"

#include "panels/PanelTexts.h"
#include "panels/rack/MonoMeterGainComp.h"
#include "panels/rack/StereoMeterGainComp.h"
#include "session/Equip.h"

SingleTitleComp::SingleTitleComp (int slot_, Session* session_, std::shared_ptr<EquipComp> unitPanel,
                                  const juce::XmlElement* entry)
    : TitleComp (slot_, session_)
{
    // The panel is used without a null check from here on, and jassert stops only debug builds.
    jassert (unitPanel != nullptr); // the rack strip builds no title bar for a unit without a panel
    panel = std::move (unitPanel);
    refreshPresetSelector();

    if (entry != nullptr)
        panel->recallParamatersFromPreset (entry);

    const auto& unit = panel->getEquip();
    // A panel without a unit is treated as stereo, with an empty title and no converter name.
    const bool mono = unit != nullptr && unit->numChannels == 1;
    if (mono)
    {
        leftGainMeter = std::make_unique<MonoMeterGainComp> (slot, session);
        rightGainMeter = std::make_unique<MonoMeterGainComp> (slot + 1, session);
        formatLabel.setText (PanelText::formatMono, juce::dontSendNotification);
    }
    else
    {
        leftGainMeter = std::make_unique<StereoMeterGainComp> (slot, session);
        rightGainMeter = std::make_unique<StereoMeterGainComp> (slot + 1, session);
        formatLabel.setText (PanelText::formatStereo, juce::dontSendNotification);
        msSelector.setVisible (unit == nullptr || unit->category != PanelText::chainCategory);
    }
    conversionLabel.setText (PanelText::conversionCaption + (unit != nullptr ? unit->converter : juce::String()),
                             juce::dontSendNotification);

    addAndMakeVisible (*panel);
    addAndMakeVisible (*leftGainMeter);
    addAndMakeVisible (*rightGainMeter);

    linkSelector.setVisible (panel->hasLinkPairs());
    titleLabel.setText (unit != nullptr ? unit->longName : juce::String(), juce::dontSendNotification);

    // The selector kept the slot's Link value: the panel's pairs follow it from the start.
    const int mode = linkSelector.getSelectedId();
    // Any other id, including the 0 JUCE returns when nothing is selected, leaves the panel's link
    // mode as built.
    if (mode == EquipComp::linkAbsolute || mode == EquipComp::linkRelative)
        panel->setLink (mode);
}

void SingleTitleComp::resized()
{
    TitleComp::resized();
    const auto& plate = panel->getBackground();
    panel->setSize (plate.getWidth(), plate.getHeight());
    // The size must be set first, since JUCE works out the top left corner from it. In a strip 800
    // wide the centre is at x = 402, so a plate 600 wide starts at 102.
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
    // Unlike the constructor, this forwards every id, so choosing no link also reaches the panel.
    if (box == &linkSelector)
        panel->setLink (linkSelector.getSelectedId());
    TitleComp::comboBoxChanged (box);
}
