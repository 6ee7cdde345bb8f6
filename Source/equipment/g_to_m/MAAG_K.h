#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The MAAG_K model: a compressor and equaliser.
    Gives the host parameters of "MAAG_K_1" and "MAAG_K_2". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class MAAG_K
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 21 parameters per key in control order, all of unit 1 before unit 2,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
