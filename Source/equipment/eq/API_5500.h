#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The API_5500 model: a two-channel four-band equaliser with stepped knobs.
    Gives the host parameters of "API_5500_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "API_5500/api5500_bg.png". */
class API_5500 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    API_5500 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
