#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Creates the host parameters of every equipment model and registers them in the registry of the
    instance whose processor owns the store (ControlMgr::Owner). Empties that registry first. */
// [message] while the processor is constructed
void createEquipmentParameters (juce::AudioProcessorValueTreeState& store);
