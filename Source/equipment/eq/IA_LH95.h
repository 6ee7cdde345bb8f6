#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The IA_LH95 model: a two-channel equaliser with stepped knobs.
    Gives the host parameters of "IA_LH95_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "IA_LH95/ia_lh95_bg.jpg". */
class IA_LH95 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    IA_LH95 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
