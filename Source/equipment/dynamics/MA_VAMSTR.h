#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The MA_VAMSTR model: a stereo limiter and compressor with mid-side switching.
    Gives the host parameters of "MA_VAMSTR_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MA_VAMSTR/ma_vamstr_bg.jpg". */
class MA_VAMSTR : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MA_VAMSTR (const PanelContext& context, std::shared_ptr<Equip> unit);
};
