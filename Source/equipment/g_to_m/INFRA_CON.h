#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The INFRA_CON model: a two-channel unit with two cut and gain sections, inserts and transformers.
    Gives the host parameters of "INFRA_CON_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class INFRA_CON
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 13 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
