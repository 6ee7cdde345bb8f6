#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The base of the panels' knobs, faders and multi-position switches: a framework slider bound
    to one host parameter and drawn from a vertical film strip of N frames (frame 0 at the top).
    It adds no drawing of its own; panels use SliderContinuous, SliderDiscrete or SwitchDiscrete.

    Two forms: the file form loads an installed image (a path relative to the equipment image
    folder) and binds to its parameter at once; the embedded form takes image data compiled into
    the plug-in and stays unbound until its owner calls makeAttachment, which the owner calls
    again to move the binding to another parameter (carrying the current value over).

    Owned by its panel, strip or title bar; it owns its attachment and images. The parameter
    store belongs to the processor and outlives it. Everything runs on the message thread. */
class SliderCustom : public juce::Slider
{
public:
    /** The file form: bound to paramID of tree; always a rotary knob dragged vertically (the
        style argument is not used). Ends by setting the parameter to its own value with
        notification, so listeners and the host hear the current value once more. [message] */
    SliderCustom (juce::AudioProcessorValueTreeState* tree, juce::String paramID, juce::String imagePath,
                  int frames, juce::Slider::SliderStyle style);

    /** The embedded form: from `size` bytes of encoded image data; unbound. [message] */
    SliderCustom (const void* data, int size, int frames, juce::Slider::SliderStyle style);

    ~SliderCustom() override;

    /** Binds the slider to paramID of tree, replacing any earlier binding. A bound slider first
        gives the new parameter the old parameter's value. An id the store does not hold leaves
        the slider unbound (the old parameter keeps its value; the next binding is a first
        binding). The flag is accepted and has no effect. [message] */
    void makeAttachment (juce::AudioProcessorValueTreeState* tree, juce::String paramID, bool);

    /** The bound parameter's id; empty while unbound. [message] */
    const juce::String& getParamID() const noexcept { return paramID; }

    /** True while an attachment binds the slider to a parameter. [message] */
    bool isBound() const noexcept { return attachment != nullptr; }

    int getNumFrames() const noexcept { return numFrames; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

protected:
    /** Draws frame k unscaled at the top left, if it is a valid image. [message] */
    void drawFrame (juce::Graphics& g, int k) const;

    void enablementChanged() override;
    void parentHierarchyChanged() override;

    juce::String paramID;
    juce::Image image;
    int frameHeight = 0;
    int frameWidth = 0;
    int numFrames = 1;
    std::vector<juce::Image> frames;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    void hideTextBox();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderCustom)
};
