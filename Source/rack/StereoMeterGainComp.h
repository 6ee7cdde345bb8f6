#pragma once

#include "rack/MeterGainComp.h"

/** The gain and meter strip of a stereo unit or a dual-mono pair: two meters, two faders and the
    link switch on the stereo plate. While the switch is on the faders hold the same value:
    moving either one, by the mouse, the host's automation or a recalled setting, moves the
    other (asynchronously, so one move makes one exchange); switching the link on gives the
    right fader the left one's value. Owned by a title bar. [message] */
class StereoMeterGainComp : public MeterGainComp,
                            public juce::Slider::Listener,
                            public juce::Button::Listener
{
public:
    StereoMeterGainComp (int slot, Session* session);
    ~StereoMeterGainComp() override;

    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoMeterGainComp)
};
