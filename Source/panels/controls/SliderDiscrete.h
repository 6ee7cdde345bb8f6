#pragma once

#include "panels/controls/SliderCustom.h"

/** A stepped knob whose value is the frame index itself (its parameter runs from 0 to N - 1 in
    steps of 1): it draws frame v truncated; a value outside 0..N - 1 draws the nearest frame.
    The mouse acts as on the framework's slider. Owned by its panel. [message] */
class SliderDiscrete : public SliderCustom
{
public:
    /** The file form (see SliderCustom). [message] */
    SliderDiscrete (juce::AudioProcessorValueTreeState* tree, juce::String paramID, juce::String imagePath,
                    int frames, juce::Slider::SliderStyle style);

    ~SliderDiscrete() override = default;

    /** The frame drawn for the slider's current value. [message] */
    int getFrameIndex() const;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderDiscrete)
};
