/*
 * Picks a film-strip frame from where the slider's value lies in its range, then lets the base
 * class draw it.
 */
#include "panels/controls/SliderContinuous.h"

#include "panels/frames/FilmStrip.h"
#include "panels/frames/MeterMath.h"

SliderContinuous::SliderContinuous (juce::AudioProcessorValueTreeState* tree, juce::String id, juce::String imagePath,
                                    int frames_, juce::Slider::SliderStyle style)
    : SliderCustom (tree, std::move (id), std::move (imagePath), frames_, style)
{
}

SliderContinuous::SliderContinuous (const void* data, int size, int frames_, juce::Slider::SliderStyle style)
    : SliderCustom (data, size, frames_, style)
{
}

int SliderContinuous::getFrameIndex() const
{
    // With range 0 to 10 and 31 frames, 7.5 gives 0.75 * 30 = 22.5, so frame 23.
    return MeterMath::frameForRange (getValue(), getMinimum(), getMaximum(), numFrames);
}

void SliderContinuous::paint (juce::Graphics& g)
{
    FilmStrip::applyDisabledLook (*this);
    drawFrame (g, getFrameIndex());
}
