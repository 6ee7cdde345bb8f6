#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The API_5500 model: a two-channel four-band equaliser with stepped knobs.
    Gives the host parameters of "API_5500_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class API_5500
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 22 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
