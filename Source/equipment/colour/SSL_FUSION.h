#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The SSL_FUSION model: a stereo drive, equaliser, compressor and width unit.
    Gives the host parameters of "SSL_FUSION_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "SSL_FUSION/fusion_bg.png". */
class SSL_FUSION : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    SSL_FUSION (const PanelContext& context, std::shared_ptr<Equip> unit);
};
