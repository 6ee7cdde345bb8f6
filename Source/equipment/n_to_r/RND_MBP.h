#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The RND_MBP model: a two-channel dynamics unit with depth and width sections.
    Gives the host parameters of "RND_MBP_1" and "RND_MBP_2". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class RND_MBP
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 34 parameters per key in control order, all of unit 1 before unit 2,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
