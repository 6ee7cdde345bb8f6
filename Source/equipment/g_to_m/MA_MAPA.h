#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The MA_MAPA model: a two-channel four-band equaliser.
    Gives the host parameters of "MA_MAPA_1". The parameters belong to the processor's
    parameter store; this class holds no state of its own. */
class MA_MAPA
{
public:
    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 48 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
