#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The ELY_ALPHA model: a two-channel compressor.
    Gives the host parameters of "ELY_ALPHA_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "ELY_ALPHA/alpha_bg.jpg". */
class ELY_ALPHA : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    ELY_ALPHA (const PanelContext& context, std::shared_ptr<Equip> unit);
};
