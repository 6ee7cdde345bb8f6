#pragma once

#include "rack/MeterGainComp.h"

/** The gain and meter strip of a mono unit: one meter (the slot's left level) and the "Gain
    Left" fader on the mono plate. The right fader and the link switch stay bound to their
    parameters but are never given a size, so they are unseen and take no input. Owned by a
    title bar. [message] */
class MonoMeterGainComp : public MeterGainComp
{
public:
    MonoMeterGainComp (int slot, Session* session);
    ~MonoMeterGainComp() override = default;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoMeterGainComp)
};
