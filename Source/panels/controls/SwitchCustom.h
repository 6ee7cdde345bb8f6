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
class SwitchCustom;

/** Binds a switch to a host parameter as the framework's button attachment does (the parameter
    sets the toggle state; a click writes the parameter as one complete gesture), with one
    difference: a switch in a radio group that its parameter turns on takes that state one
    message-loop turn later. Turning it on turns its partners off, which writes their parameters;
    inside this parameter's listener callback that would take each partner's listener lock while
    this one's is held, and the reverse order whenever a partner's parameter moves. When several
    switches of a group are turned on before the loop runs, the last one wins. [message] */
class SwitchAttachment : private juce::Button::Listener,
                         private juce::AsyncUpdater
{
public:
    SwitchAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, juce::Button& button);
    ~SwitchAttachment() override;

private:
    void setValue (float newValue);
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;

    juce::Button& button;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (SwitchAttachment)
};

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
    std::unique_ptr<SwitchAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchCustom)
};
