#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The GT_GLORY model: a compressor.
    Gives the host parameters of "GT_GLORY_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "GT_GLORY/glory_bg.jpg". */
class GT_GLORY : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    GT_GLORY (const PanelContext& context, std::shared_ptr<Equip> unit);
};
