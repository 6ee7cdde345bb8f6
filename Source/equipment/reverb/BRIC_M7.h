#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The BRIC_M7 model: a reverb unit whose 23 settings are all whole numbers.
    Gives the host parameters of "BRIC_M7_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class BRIC_M7
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 23 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
