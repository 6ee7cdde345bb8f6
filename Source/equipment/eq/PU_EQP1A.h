#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The PU_EQP1A model: a passive equaliser.
    Gives the host parameters of "PU_EQP1A_1" and "PU_EQP1A_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "PU_EQP1A/eqp1a_bg.png". */
class PU_EQP1A : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    PU_EQP1A (const PanelContext& context, std::shared_ptr<Equip> unit);
};
