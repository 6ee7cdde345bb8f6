/*
 * Routes the preset selector, the buttons and the name field to UnitPresets, passing the panel
 * shown at that moment. Saving takes two steps: the save button opens the name field, and the
 * preset is stored once that field closes.
 */
#include "rack/TitleComp.h"

#include "panels/UnitPresets.h"

// The title bar's unit-preset operations: the selector, its recall, saving and deleting, all on
// the presets of the shown panel's model.

void TitleComp::refreshPresetSelector()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (panel != nullptr)
    {
        UnitPresets::fillSelector (presetSelector, *panel);
        return;
    }
    // Cleared silently, so that emptying the list does not come back through comboBoxChanged.
    presetSelector.clear (juce::dontSendNotification);
    presetSelector.setVisible (false);
}

void TitleComp::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetSelector && panel != nullptr)
        UnitPresets::recallChosen (presetSelector, *panel);
}

void TitleComp::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        // Needs no panel: editorHidden discards the typed name if none is set.
        UnitPresets::startNaming (presetNameLabel);
        repaint();
    }
    else if (button == &deleteButton && panel != nullptr)
    {
        UnitPresets::deleteShown (presetSelector, *panel);
    }
}

void TitleComp::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label != &presetNameLabel)
        return;
    if (panel != nullptr)
    {
        UnitPresets::finishNaming (presetNameLabel, presetSelector, *panel);
        return;
    }
    presetNameLabel.setText ({}, juce::dontSendNotification);
    presetNameLabel.setVisible (false);
}
