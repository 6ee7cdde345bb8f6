#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Names of the children and properties of the state tree that the host saves with its project. */
namespace StateKeys
{
inline const juce::Identifier rack ("rack");
inline const juce::Identifier selected ("selected");
inline const juce::Identifier left ("left");
inline const juce::Identifier right ("right");
inline const juce::Identifier settings ("settings");
inline const juce::Identifier version ("version");
inline const juce::Identifier server ("server");
inline const juce::Identifier connected ("connected");
inline const juce::Identifier timestamp ("timestamp");
} // namespace StateKeys
