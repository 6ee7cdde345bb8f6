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

/** Binds control to the parameter id of tree through a new Attachment, carrying the value of the
    parameter it was bound to (paramID) over first. An id the store does not hold leaves the control
    unbound. The old attachment goes only once the new one is made. */
template <typename Attachment, typename Control>
void rebind (juce::AudioProcessorValueTreeState* tree, const juce::String& id, Control& control,
             std::unique_ptr<Attachment>& attachment, juce::String& paramID)
{
    auto* newParameter = find (tree, id);
    if (newParameter == nullptr)
    {
        attachment.reset();
        paramID = {};
        return;
    }

    if (attachment != nullptr)
        carryOver (*tree, paramID, *newParameter);

    attachment = std::make_unique<Attachment> (*tree, id, control);
    paramID = id;
}
} // namespace ParameterBinding
