#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The BRIC_M7 model: a reverb unit whose 23 settings are all whole numbers.
    Gives the host parameters of "BRIC_M7_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "BRIC_M7/bricasti_bg_midi.jpg". */
class BRIC_M7 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    BRIC_M7 (Session* session, std::shared_ptr<Equip> unit);
    ~BRIC_M7() override;

    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 23 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
