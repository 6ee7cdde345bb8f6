/*
 * Steps the slider's value by one frame per click and paints the frame that value selects, so the
 * value itself is the switch's only position state.
 */
#include "panels/controls/SwitchDiscrete.h"

#include "panels/frames/FilmStrip.h"
#include "panels/frames/MeterMath.h"

SwitchDiscrete::SwitchDiscrete (juce::AudioProcessorValueTreeState* tree, juce::String id, juce::String imagePath,
                                int, juce::Slider::SliderStyle style)
    : SliderCustom (tree, std::move (id), std::move (imagePath), 3, style)
{
}

int SwitchDiscrete::getFrameIndex() const
{
    return MeterMath::frameForIndex (getValue(), numFrames);
}

void SwitchDiscrete::paint (juce::Graphics& g)
{
    FilmStrip::applyDisabledLook (*this);
    drawFrame (g, getFrameIndex());
}

void SwitchDiscrete::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        const auto v = getValue();
        const auto next = v == (double) (numFrames - 1) ? 0.0 : v + 1.0;
        // Listeners are called later from the message loop, so the gesture begun below is already
        // open by then.
        setValue (next, juce::sendNotificationAsync);
    }
    juce::Slider::mouseDown (e); // begins the change gesture that the mouse-up ends
}

// Left empty so that the base slider does not turn mouse movement into a value.
void SwitchDiscrete::mouseDrag (const juce::MouseEvent&)
{
}
