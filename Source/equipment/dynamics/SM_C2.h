#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The SM_C2 model: a two-channel compressor.
    Gives the host parameters of "SM_C2_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "SM_C2/sm_c2_bg.jpg". */
class SM_C2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    SM_C2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
