#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The SPL_VIT model: a two-channel enhancer.
    Gives the host parameters of "SPL_VIT_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "SPL_VIT/spl_vit_bg.jpg". */
class SPL_VIT : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    SPL_VIT (const PanelContext& context, std::shared_ptr<Equip> unit);
};
