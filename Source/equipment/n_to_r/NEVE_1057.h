#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The NEVE_1057 model: an equaliser.
    Gives the host parameters of "NEVE_1057_1" and "NEVE_1057_2". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class NEVE_1057
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 7 parameters per key in control order, all of unit 1 before unit 2,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
