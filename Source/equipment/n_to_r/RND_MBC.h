#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The RND_MBC model: a two-channel compressor.
    Gives the host parameters of "RND_MBC_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class RND_MBC
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 15 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
