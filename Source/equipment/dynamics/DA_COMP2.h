#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The DA_COMP2 model: a two-channel compressor.
    Gives the host parameters of "DA_COMP2_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "DA_COMP2/da_comp2_bg.jpg". */
class DA_COMP2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    DA_COMP2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
