/*
 * Places the stereo strip's meters, faders and link switch and keeps the two faders equal while
 * the link is on. The controls belong to the base class; this class listens to them and copies a
 * value from one fader to the other.
 */
#include "rack/StereoMeterGainComp.h"

#include "Artwork.h"

StereoMeterGainComp::StereoMeterGainComp (int slot_, Session* session_)
    : MeterGainComp (slot_, session_, Artwork::gain_plate_stereo_jpg, Artwork::gain_plate_stereo_jpgSize)
{
    addAndMakeVisible (leftMeter);
    addAndMakeVisible (rightMeter);
    leftFader.addListener (this);
    rightFader.addListener (this);
    linkSwitch.addListener (this);
}

StereoMeterGainComp::~StereoMeterGainComp()
{
    // The controls outlive this part of the object, so they must forget it as a listener here.
    leftFader.removeListener (this);
    rightFader.removeListener (this);
    linkSwitch.removeListener (this);
}

void StereoMeterGainComp::resized()
{
    const int meterHeight = leftMeter.getBarHeight() + 3 + meterTopOffset;
    leftMeter.setBounds (26, 44, leftMeter.getBarWidth(), meterHeight);
    rightMeter.setBounds (39, 44, rightMeter.getBarWidth(), meterHeight);
    leftFader.setBounds (55, 52, leftFader.getFrameWidth(), leftFader.getFrameHeight());
    rightFader.setBounds (75, 52, rightFader.getFrameWidth(), rightFader.getFrameHeight());

    const auto& image = linkSwitch.getImage();
    const int switchWidth = image.isValid() ? image.getWidth() - 3 : 0;
    // Half the image's height is used, less 3 pixels: a height of 60 gives 27. A tiny image would
    // go below zero, hence the jmax.
    const int switchHeight = image.isValid() ? image.getHeight() / 2 - 3 : 0;
    linkSwitch.setSize (juce::jmax (0, switchWidth), juce::jmax (0, switchHeight));
    linkSwitch.setCentrePosition (getWidth() / 2, getHeight() - 21);
    placeMetersOverPlate();
}

void StereoMeterGainComp::sliderValueChanged (juce::Slider* slider)
{
    if (! linkSwitch.getToggleState())
        return;

    // The copy ends by itself: the other fader's message sets this one to the value it already
    // has, and an unchanged value sends nothing.
    if (slider == &leftFader)
        rightFader.setValue (leftFader.getValue(), juce::sendNotificationAsync);
    else if (slider == &rightFader)
        leftFader.setValue (rightFader.getValue(), juce::sendNotificationAsync);
}

void StereoMeterGainComp::buttonClicked (juce::Button* button)
{
    if (button == &linkSwitch && linkSwitch.getToggleState())
        rightFader.setValue (leftFader.getValue(), juce::sendNotificationAsync);
}
