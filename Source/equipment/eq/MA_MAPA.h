#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The MA_MAPA model: a two-channel four-band equaliser.
    Gives the host parameters of "MA_MAPA_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MA_MAPA/mapa_bg.jpg": 48 controls, a boost and a cut lamp per band that follow
    the band's three-position switch in every link mode, and the left and right channels' own
    pairs. */
class MA_MAPA : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MA_MAPA (const PanelContext& context, std::shared_ptr<Equip> unit);
};
