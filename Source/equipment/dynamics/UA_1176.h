#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The UA_1176 model: a compressor with four ratio and four meter buttons.
    Gives the host parameters of "UA_1176_1" and "UA_1176_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "UA_1176/ua1176_bg.png". */
class UA_1176 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    UA_1176 (const PanelContext& context, std::shared_ptr<Equip> unit);
};
