#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The INFRA_CON model: a two-channel unit with two cut and gain sections, inserts and transformers.
    Gives the host parameters of "INFRA_CON_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "INFRA_CON/infra_con_bg.jpg". */
class INFRA_CON : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    INFRA_CON (const PanelContext& context, std::shared_ptr<Equip> unit);
};
