#pragma once

#include "panels/controls/SliderCustom.h"

/** A knob or fader whose film strip covers the slider's range: for the value v it draws frame
    round ((v - minimum) / (maximum - minimum) * (N - 1)), halves away from zero. The mouse acts
    as on the framework's slider. An empty range draws frame 0. Owned by its panel or strip.
    [message] */
class SliderContinuous : public SliderCustom
{
public:
    /** The file form (see SliderCustom). [message] */
    SliderContinuous (juce::AudioProcessorValueTreeState* tree, juce::String paramID, juce::String imagePath,
                      int frames, juce::Slider::SliderStyle style);

    /** The embedded form (see SliderCustom). [message] */
    SliderContinuous (const void* data, int size, int frames, juce::Slider::SliderStyle style);

    ~SliderContinuous() override = default;

    /** The frame drawn for the slider's current value. [message] */
    int getFrameIndex() const;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderContinuous)
};
