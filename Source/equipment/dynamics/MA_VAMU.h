#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The MA_VAMU model: a two-channel limiter and compressor.
    Gives the host parameters of "MA_VAMU_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MA_VAMU/vamu_bg.jpg". */
class MA_VAMU : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MA_VAMU (const PanelContext& context, std::shared_ptr<Equip> unit);
};
