#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The CHAND_LTD2 model: a compressor with stepped knobs.
    Gives the host parameters of "CHAND_LTD2_1" and "CHAND_LTD2_2". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class CHAND_LTD2
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 6 parameters per key in control order, all of unit 1 before unit 2,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
