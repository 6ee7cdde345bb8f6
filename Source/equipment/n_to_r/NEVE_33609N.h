#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The NEVE_33609N model: a two-channel limiter and compressor.
    Gives the host parameters of "NEVE_33609N_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class NEVE_33609N
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 24 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
