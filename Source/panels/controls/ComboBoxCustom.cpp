/*
 * Ties a combo box's selection to one host parameter; ParameterBinding::rebind does the lookup,
 * value carry-over and attachment swap.
 */
#include "panels/controls/ComboBoxCustom.h"

#include "panels/controls/ParameterBinding.h"

ComboBoxCustom::ComboBoxCustom() : juce::ComboBox (juce::String())
{
}

ComboBoxCustom::~ComboBoxCustom()
{
    attachment.reset();
    paramID = {};
}

void ComboBoxCustom::makeAttachment (juce::AudioProcessorValueTreeState* tree, juce::String id, bool)
{
    ParameterBinding::rebind (tree, id, *this, attachment, paramID);
}
