#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The STR_1660 model: a two-channel compressor.
    Gives the host parameters of "STR_1660_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "STR_1660/strohm_bg.jpg". */
class STR_1660 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    STR_1660 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
