#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The RND_MBC model: a two-channel compressor.
    Gives the host parameters of "RND_MBC_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "RND_MBC/mbc_bg.jpg". */
class RND_MBC : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    RND_MBC (Session* session, std::shared_ptr<Equip> unit);
    ~RND_MBC() override;

    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 15 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store);
};
