#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The reverb panel's menu button: a text button bound to one host parameter of many values.

    The binding only follows the parameter, on the message thread: the toggle state is on while
    the parameter's normalised value is 0.5 or more, and the text is what the text rule gives for
    the value in the parameter's own range (an empty result keeps the text). It never writes the
    parameter and never runs the click action; a click runs the click action (onClick) and nothing
    else. An id the store does not hold leaves the button unbound.

    Owned by the reverb panel. [message] */
class TextButtonCustom : public juce::TextButton
{
public:
    using TextRule = std::function<juce::String (int value)>;

    TextButtonCustom (juce::AudioProcessorValueTreeState* store, juce::String parameterId);
    ~TextButtonCustom() override;

    /** Sets the text rule and applies it to the parameter's present value. [message] */
    void setTextRule (TextRule rule);

    const juce::String& getParamID() const noexcept { return parameterId; }
    bool isBound() const noexcept { return attachment != nullptr; }

private:
    void follow (float value);

    juce::String parameterId;
    juce::RangedAudioParameter* parameter = nullptr;
    TextRule textRule;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonCustom)
};
