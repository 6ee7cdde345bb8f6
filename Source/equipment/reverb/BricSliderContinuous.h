#pragma once

#include "panels/controls/SliderContinuous.h"

#include <utility>
#include <vector>

/** The reverb panel's LCD knob: a 90-frame film-strip knob bound to one host parameter, with a
    red label under its image that shows the unit's own display text for the knob's value.

    Two forms: a list of texts (entry v for value v), or a list of (text, device value) pairs of
    which only the text is shown (Wet Mix and Dry Mix). A new knob shows the first text until
    valueChanged() runs; a value without an entry leaves the text as it was. The label lies at
    (0, frame height - 8, 60, 20) inside the knob, which its panel makes one frame wide and 20
    pixels taller than a frame.

    Owned by the reverb panel. [message] */
class BricSliderContinuous : public SliderContinuous
{
public:
    BricSliderContinuous (juce::AudioProcessorValueTreeState* store, juce::String parameterId, juce::String imageName,
                          int frames, std::vector<juce::String> texts, juce::Slider::SliderStyle style);
    BricSliderContinuous (juce::AudioProcessorValueTreeState* store, juce::String parameterId, juce::String imageName,
                          int frames, std::vector<std::pair<juce::String, int>> pairs, juce::Slider::SliderStyle style);
    ~BricSliderContinuous() override;

    // [message]
    void resized() override;

    /** Shows the text of the knob's current value. */
    void valueChanged() override;

    const juce::Label& getLabel() const noexcept { return label; }
    bool usesPairList() const noexcept { return usesPairs; }
    const std::vector<std::pair<juce::String, int>>& getPairs() const noexcept { return valuePairs; }

private:
    void setupCommon();

    juce::Label label;
    std::vector<juce::String> valueTexts;
    std::vector<std::pair<juce::String, int>> valuePairs;
    bool usesPairs = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BricSliderContinuous)
};
