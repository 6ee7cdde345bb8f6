#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the image controls and selectors share when they bind to host parameters: finding a
    parameter by id and carrying a value over from the parameter a control was bound to.
    [message] */
namespace ParameterBinding
{
/** The parameter with this id in tree; none for a null tree or an id the store does not hold. */
juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState* tree, const juce::String& id);

/** Gives `target` the normalised value of the parameter `fromId` of tree and tells target's
    listeners; nothing when fromId names no parameter or names target itself. */
void carryOver (juce::AudioProcessorValueTreeState& tree, const juce::String& fromId, juce::RangedAudioParameter& target);
} // namespace ParameterBinding
