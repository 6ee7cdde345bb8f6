#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The BB_HG2 model: a saturation unit.
    Gives the host parameters of "BB_HG2_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "BB_HG2/hg2_bg.png". */
class BB_HG2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    BB_HG2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
