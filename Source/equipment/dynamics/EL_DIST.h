#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The EL_DIST model: a compressor with stepped ratio, detector and audio selectors.
    Gives the host parameters of "EL_DIST_1" and "EL_DIST_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "EL_DIST/dist_bg.png". */
class EL_DIST : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    EL_DIST (const PanelContext& context, std::shared_ptr<Equip> unit);
};
