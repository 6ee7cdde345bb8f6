#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The EL_DIST model: a compressor with stepped ratio, detector and audio selectors.
    Gives the host parameters of "EL_DIST_1" and "EL_DIST_2". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class EL_DIST
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 9 parameters per key in control order, all of unit 1 before unit 2,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
