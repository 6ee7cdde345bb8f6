#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A two-state switch drawn from one image: the upper half while off, the lower half while on,
    stretched over the switch's bounds. A framework toggle button bound to a host parameter
    (on when the parameter's value is 0.5 or more; a click toggles it).

    The file form loads an installed image and binds at once; the embedded form takes image data
    compiled into the plug-in and stays unbound until its owner calls makeAttachment. Owned by
    its panel, strip or title bar; it owns its attachment and images. [message] */
class SwitchCustom : public juce::ToggleButton
{
public:
    /** The file form: bound to paramID of tree; ends by setting the parameter to its own value
        with notification. [message] */
    SwitchCustom (juce::AudioProcessorValueTreeState* tree, juce::String paramID, juce::String imagePath);

    /** The embedded form: from `size` bytes of encoded image data; unbound. [message] */
    SwitchCustom (const void* data, int size);

    ~SwitchCustom() override;

    /** Binds the switch to paramID of tree, as SliderCustom::makeAttachment does. [message] */
    void makeAttachment (juce::AudioProcessorValueTreeState* tree, juce::String paramID, bool);

    const juce::String& getParamID() const noexcept { return paramID; }
    bool isBound() const noexcept { return attachment != nullptr; }

    /** The whole two-state image (invalid when it could not be loaded). [message] */
    const juce::Image& getImage() const noexcept { return image; }

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

protected:
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    juce::String paramID;
    juce::Image image;
    juce::Image onImage;
    juce::Image offImage;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchCustom)
};
