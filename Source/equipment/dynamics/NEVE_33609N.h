#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The NEVE_33609N model: a two-channel limiter and compressor.
    Gives the host parameters of "NEVE_33609N_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "NEVE_33609N/neve33609n_bg.png". */
class NEVE_33609N : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    NEVE_33609N (const PanelContext& context, std::shared_ptr<Equip> unit);

    /** [any] Passes every change of the unit's parameters on to the engine, which shows it
        only through its parameter lamp rules. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;
};
