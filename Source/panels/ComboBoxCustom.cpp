/*
 * Binds the combo box to one parameter at a time and lets it be moved to another; an id that is
 * not found leaves it unbound.
 */
#include "panels/ComboBoxCustom.h"

#include "panels/ParameterBinding.h"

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
    auto* newParameter = ParameterBinding::find (tree, id);
    if (newParameter == nullptr)
    {
        attachment.reset();
        paramID = {};
        return;
    }

    if (attachment != nullptr)
        ParameterBinding::carryOver (*tree, paramID, *newParameter);

    // Built before the old attachment is released, so if this throws the earlier binding stays
    // whole.
    auto replacement = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (*tree, id, *this);
    attachment = std::move (replacement);
    paramID = id;
}
