#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The BB_HG2 model: a saturation unit.
    Gives the host parameters of "BB_HG2_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class BB_HG2
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 11 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
