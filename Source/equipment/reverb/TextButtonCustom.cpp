/*
 * Keeps a button's toggle state and text in step with one parameter: attachment updates and
 * setTextRule() both end in follow().
 */
#include "equipment/reverb/TextButtonCustom.h"

#include "panels/controls/ParameterBinding.h"

TextButtonCustom::TextButtonCustom (juce::AudioProcessorValueTreeState* store, juce::String id)
    : parameterId (std::move (id))
{
    parameter = ParameterBinding::find (store, parameterId);
    if (parameter == nullptr)
    {
        // Clearing the id makes getParamID() return an empty string for an unbound button.
        parameterId = {};
        return;
    }
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v) { follow (v); }, nullptr);
    attachment->sendInitialUpdate();
}

TextButtonCustom::~TextButtonCustom()
{
    attachment.reset();
}

void TextButtonCustom::setTextRule (TextRule rule)
{
    textRule = std::move (rule);
    // The constructor's initial update ran before a rule existed, so the text is brought up to
    // date here.
    if (parameter != nullptr)
        follow (parameter->convertFrom0to1 (parameter->getValue()));
}

void TextButtonCustom::follow (float value)
{
    if (parameter == nullptr)
        return;
    setToggleState (parameter->convertTo0to1 (value) >= 0.5f, juce::dontSendNotification);
    if (textRule)
    {
        const auto text = textRule (juce::roundToInt (value));
        if (text.isNotEmpty() && text != getButtonText())
            setButtonText (text);
    }
}
