/*
 * Keeps a red text under the film-strip knob in step with the knob's value. Both constructors hand
 * the knob itself to SliderContinuous, style the label through setupCommon() and show the first
 * entry of their list. The usesPairs flag they set then tells valueChanged() which of the two
 * lists to index.
 */
#include "equipment/reverb/BricSliderContinuous.h"

namespace
{
// Both constructors pass this count to the base and leave their own frames argument unread.
constexpr int knobFrames = 90;
}

BricSliderContinuous::BricSliderContinuous (juce::AudioProcessorValueTreeState* store, juce::String parameterId,
                                            juce::String imageName, int, std::vector<juce::String> texts,
                                            juce::Slider::SliderStyle style)
    : SliderContinuous (store, std::move (parameterId), std::move (imageName), knobFrames, style),
      label ({}, {}),
      valueTexts (std::move (texts))
{
    setupCommon();
    // An empty list leaves the label blank; front() on it would be undefined.
    if (! valueTexts.empty())
        label.setText (valueTexts.front(), juce::dontSendNotification);
    usesPairs = false;
}

BricSliderContinuous::BricSliderContinuous (juce::AudioProcessorValueTreeState* store, juce::String parameterId,
                                            juce::String imageName, int, std::vector<std::pair<juce::String, int>> pairs,
                                            juce::Slider::SliderStyle style)
    : SliderContinuous (store, std::move (parameterId), std::move (imageName), knobFrames, style),
      label ({}, {}),
      valuePairs (std::move (pairs))
{
    setupCommon();
    if (! valuePairs.empty())
        label.setText (valuePairs.front().first, juce::dontSendNotification);
    usesPairs = true;
}

BricSliderContinuous::~BricSliderContinuous() = default;

void BricSliderContinuous::setupCommon()
{
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFFF0000));
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);  // the knob under it takes the drag
    addAndMakeVisible (label);
}

void BricSliderContinuous::resized()
{
    SliderContinuous::resized();
    // With a frame 60 pixels high the label spans 52 to 72, so it overlaps the image by 8 pixels.
    label.setBounds (0, frameHeight - 8, 60, 20);
}

void BricSliderContinuous::valueChanged()
{
    const auto v = (int) getValue();
    // Must come before the casts to size_t, which would turn -1 into a huge index.
    if (v < 0)
        return;
    if (usesPairs)
    {
        if ((size_t) v < valuePairs.size())
            label.setText (valuePairs[(size_t) v].first, juce::dontSendNotification);
    }
    else if ((size_t) v < valueTexts.size())
    {
        label.setText (valueTexts[(size_t) v], juce::dontSendNotification);
    }
}
