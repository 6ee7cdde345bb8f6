#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ModelPanel.h"

/** The LTL_SB model: a colour unit with two gain stages and tone switches.
    Gives the host parameters of "LTL_SB_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "LTL_SB/sb_bg.png". */
class LTL_SB : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    LTL_SB (const PanelContext& context, std::shared_ptr<Equip> unit);

    /** [any] Writes one log line per change of the unit's parameters (" id: ID, newValue: V"),
        and a second one (" newValue: V") for Tone, on the calling thread; then hands the change
        on to the engine, whose parameter lamp rules show it on the message thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static constexpr const char* changeLogText = " id: ";
    static constexpr const char* changeValueText = ", newValue: ";
    static constexpr const char* toneLogText = " newValue: ";
    static constexpr size_t toneControl = 7;
};
