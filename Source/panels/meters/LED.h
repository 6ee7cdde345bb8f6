#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-state lamp drawn from one installed image: the upper half while off, the lower half
    while on, unscaled at the top left. Never dimmed when disabled. Owned by its model panel or
    LEDArray. [message] */
class LED : public juce::Component
{
public:
    /** `image` is a path relative to the equipment image folder. Off at start. [message] */
    explicit LED (juce::String image);
    ~LED() override;

    /** Lights or darkens the lamp; repaints only when that changes it. [message] */
    void setOn (bool shouldBeOn);
    bool isOn() const noexcept { return on; }

    /** The size of one half of the image (0 x 0 without an image). [message] */
    juce::Rectangle<int> getHalfBounds() const;

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    juce::Image offImage;
    juce::Image onImage;
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LED)
};
