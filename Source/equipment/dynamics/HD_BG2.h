#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The HD_BG2 model: a compressor with input and output knobs and a stepped release.
    Gives the host parameters of "HD_BG2_1" and "HD_BG2_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "HD_BG2/hd_bg2_bg.png". */
class HD_BG2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    HD_BG2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
