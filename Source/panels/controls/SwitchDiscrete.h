#pragma once

#include "panels/controls/SliderCustom.h"

/** A three-position switch drawn from a 3-frame strip (whatever frame count it is given): a
    click steps its value 0, 1, 2, 0, ...; dragging does nothing; a double-click returns it to
    the parameter's default. It draws frame v truncated, the nearest frame for a value outside
    0..2. A click on a disabled switch changes nothing. Owned by its panel. [message] */
class SwitchDiscrete : public SliderCustom
{
public:
    /** The file form (see SliderCustom), always with 3 frames. [message] */
    SwitchDiscrete (juce::AudioProcessorValueTreeState* tree, juce::String paramID, juce::String imagePath,
                    int frames, juce::Slider::SliderStyle style);

    ~SwitchDiscrete() override = default;

    /** The frame drawn for the slider's current value. [message] */
    int getFrameIndex() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchDiscrete)
};
