#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The MAAG_K model: a compressor and equaliser.
    Gives the host parameters of "MAAG_K_1" and "MAAG_K_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MAAG_K/maag_k_bg.jpg": 21 controls, nine lamps that follow their switches
    however the switches change, from construction on, and five discs whose opacity shows the
    unit's values, opaque until the first refresh (for good on a unit that reports none). Its
    knobs and switches link to the other unit's in a dual-mono strip. */
class MAAG_K : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MAAG_K (const PanelContext& context, std::shared_ptr<Equip> unit);
};
