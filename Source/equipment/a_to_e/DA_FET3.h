#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The DA_FET3 model: a two-channel FET compressor.
    Gives the host parameters of "DA_FET3_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class DA_FET3
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 15 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
