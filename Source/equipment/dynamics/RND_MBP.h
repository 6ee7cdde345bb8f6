#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The RND_MBP model: a two-channel dynamics unit with depth and width sections.
    Gives the host parameters of "RND_MBP_1" and "RND_MBP_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "RND_MBP/rnd_mbp_bg.jpg". */
class RND_MBP : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    RND_MBP (const PanelContext& context, std::shared_ptr<Equip> unit);
};
