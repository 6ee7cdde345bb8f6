#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The UA_1176 model: a compressor with four ratio and four meter buttons.
    Gives the host parameters of "UA_1176_1" and "UA_1176_2". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class UA_1176
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 12 parameters per key in control order, all of unit 1 before unit 2,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
