#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The LTL_SB model: a colour unit with two gain stages and tone switches.
    Gives the host parameters of "LTL_SB_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class LTL_SB
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 13 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
