/*
 * Treats the slider's value as the film-strip frame number, unlike SliderContinuous, which scales
 * it over the range.
 */
#include "panels/controls/SliderDiscrete.h"

#include "panels/frames/FilmStrip.h"
#include "panels/frames/MeterMath.h"

SliderDiscrete::SliderDiscrete (juce::AudioProcessorValueTreeState* tree, juce::String id, juce::String imagePath,
                                int frames_, juce::Slider::SliderStyle style)
    : SliderCustom (tree, std::move (id), std::move (imagePath), frames_, style)
{
}

int SliderDiscrete::getFrameIndex() const
{
    // With 5 frames, 2.9 draws frame 2 and 7 draws frame 4.
    return MeterMath::frameForIndex (getValue(), numFrames);
}

void SliderDiscrete::paint (juce::Graphics& g)
{
    FilmStrip::applyDisabledLook (*this);
    drawFrame (g, getFrameIndex());
}
