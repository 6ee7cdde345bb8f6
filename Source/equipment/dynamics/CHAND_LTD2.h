#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The CHAND_LTD2 model: a compressor with stepped knobs.
    Gives the host parameters of "CHAND_LTD2_1" and "CHAND_LTD2_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "CHAND_LTD2/ch_ltd2_bg.png". */
class CHAND_LTD2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    CHAND_LTD2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
