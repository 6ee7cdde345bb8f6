#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The NEVE_1064 model: an equaliser.
    Gives the host parameters of "NEVE_1064_1" and "NEVE_1064_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "NEVE_1064/neve_1064_bg.jpg". */
class NEVE_1064 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    NEVE_1064 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
