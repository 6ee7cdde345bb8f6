#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The SSL_FUSION model: a stereo drive, equaliser, compressor and width unit.
    Gives the host parameters of "SSL_FUSION_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class SSL_FUSION
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 20 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
