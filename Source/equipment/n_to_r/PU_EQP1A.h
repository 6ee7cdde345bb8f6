#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The PU_EQP1A model: a passive equaliser.
    Gives the host parameters of "PU_EQP1A_1" and "PU_EQP1A_2". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class PU_EQP1A
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 8 parameters per key in control order, all of unit 1 before unit 2,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
