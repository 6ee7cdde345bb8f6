/*
 * Loads a film strip, cuts it into frames and ties the slider to a host parameter. The attachment
 * and paramID change together, so paramID is empty while nothing is bound. Subclasses choose a
 * frame index in their paint and pass it to drawFrame.
 */
#include "panels/controls/SliderCustom.h"

#include "panels/controls/ParameterBinding.h"
#include "panels/frames/FilmStrip.h"

SliderCustom::SliderCustom (juce::AudioProcessorValueTreeState* tree, juce::String id, juce::String imagePath,
                            int frames_, juce::Slider::SliderStyle)
    : numFrames (juce::jmax (1, frames_))
{
    auto* parameter = ParameterBinding::find (tree, id);
    // The attachment gives the slider the parameter's range and current value, from which
    // subclasses work out their frame.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*tree, id, *this);
    paramID = parameter != nullptr ? id : juce::String();

    image = FilmStrip::loadInstalled (imagePath);
    frames = FilmStrip::cut (image, numFrames, frameWidth, frameHeight);

    hideTextBox();
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setScrollWheelEnabled (true);

    // The value is already normalised, as setValueNotifyingHost expects, so it goes back
    // unchanged.
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->getValue());
}

SliderCustom::SliderCustom (const void* data, int size, int frames_, juce::Slider::SliderStyle style)
    : numFrames (juce::jmax (1, frames_))
{
    image = FilmStrip::loadEmbedded (data, size);
    frames = FilmStrip::cut (image, numFrames, frameWidth, frameHeight);
    hideTextBox();
    setSliderStyle (style);
    setScrollWheelEnabled (true);
}

SliderCustom::~SliderCustom()
{
    attachment.reset(); // the parameter stops driving the slider before anything else goes
    frames.clear();
    image = {};
    paramID = {};
}

void SliderCustom::hideTextBox()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
}

void SliderCustom::makeAttachment (juce::AudioProcessorValueTreeState* tree, juce::String id, bool)
{
    // After an unknown id both attachment and paramID are empty, so the next binding carries no
    // value over.
    ParameterBinding::rebind (tree, id, *this, attachment, paramID);
}

void SliderCustom::drawFrame (juce::Graphics& g, int k) const
{
    // Draws nothing for an index outside the cut frames, which includes every index when the strip
    // gave none.
    if (k < 0 || k >= (int) frames.size() || ! frames[(size_t) k].isValid())
        return;
    g.setOpacity (1.0f);
    g.drawImageAt (frames[(size_t) k], 0, 0);
}

void SliderCustom::enablementChanged()
{
    juce::Slider::enablementChanged();
    FilmStrip::applyDisabledLook (*this);
}

void SliderCustom::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    FilmStrip::applyDisabledLook (*this);
}
