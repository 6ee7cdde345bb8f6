/*
 * Looks up host parameters and copies a value between them when a control is rebound.
 */
#include "panels/controls/ParameterBinding.h"

namespace ParameterBinding
{
juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState* tree, const juce::String& id)
{
    return tree != nullptr && id.isNotEmpty() ? tree->getParameter (id) : nullptr;
}

void carryOver (juce::AudioProcessorValueTreeState& tree, const juce::String& fromId, juce::RangedAudioParameter& target)
{
    auto* source = find (&tree, fromId);
    if (source == nullptr || source == &target)
        return;
    // The value is normalised: halfway in the old linear range 0..10 becomes 50 in a new 0..100.
    const auto value = source->getValue();
    target.setValue (value);
    target.sendValueChangedMessageToListeners (value);
}
} // namespace ParameterBinding
