#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ParameterRegistry;

/** Creates the host parameters of every equipment model that has controls: 679 parameters under
    54 unit keys, in the order of the model list (params/ModelIds.h), each as its model's
    declaration gives it (equipment/ModelDeclaration.h), added to the store and registered, in control order,
    under its unit key in the instance's registry. Empties the registry first.

    Call once per plug-in instance from the processor's constructor, after the rack-slot
    parameters and before the store is given its state tree. */
// [message] while the processor is constructed
void createEquipmentParameters (juce::AudioProcessorValueTreeState& store, ParameterRegistry& registry);
