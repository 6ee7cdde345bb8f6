/*
 * Draws a two-state button from the halves of one image and links its state to a host parameter. A
 * parameter change enters at setValue, which sets the button at once or, when it turns on a radio
 * group member, leaves that to handleAsyncUpdate. A click travels the other way through
 * buttonClicked, and ignoreCallbacks keeps a directly applied parameter value from being written
 * back.
 */
#include "panels/controls/SwitchCustom.h"

#include "panels/controls/ParameterBinding.h"
#include "panels/frames/FilmStrip.h"

// The parameter is dereferenced here, so paramID must exist in tree; callers look it up with
// ParameterBinding::find first.
SwitchAttachment::SwitchAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID,
                                    juce::Button& b)
    : button (b),
      attachment (*tree.getParameter (paramID), [this] (float f) { setValue (f); }, tree.undoManager)
{
    // A switch attached from its own constructor has no radio group yet, so its initial state is
    // set at once rather than deferred.
    attachment.sendInitialUpdate();
    button.addListener (this);
}

SwitchAttachment::~SwitchAttachment()
{
    // Drops a deferred turn-on, so it cannot reach the button once this binding is gone.
    cancelPendingUpdate();
    button.removeListener (this);
}

void SwitchAttachment::setValue (float newValue)
{
    // A later value always replaces one still waiting for the loop.
    cancelPendingUpdate();

    const bool on = newValue >= 0.5f;
    // Turning off, or a switch already on, changes no partner and needs no delay.
    if (on && button.getRadioGroupId() != 0 && ! button.getToggleState())
    {
        triggerAsyncUpdate();
        return;
    }

    // The notification still reaches the button's other listeners, while buttonClicked returns
    // early.
    const juce::ScopedValueSetter<bool> svs (ignoreCallbacks, true);
    button.setToggleState (on, juce::sendNotificationSync);
}

void SwitchAttachment::handleAsyncUpdate()
{
    // The group's partners are turned off with their clicks, so their parameters follow; this
    // switch's own click writes back the value it was given (a partner turned on after this
    // one was asked to may have cleared it meanwhile).
    button.setToggleState (true, juce::sendNotificationSync);
}

void SwitchAttachment::buttonClicked (juce::Button*)
{
    if (ignoreCallbacks)
        return;

    attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}

SwitchCustom::SwitchCustom (juce::AudioProcessorValueTreeState* tree, juce::String id, juce::String imagePath)
{
    auto* parameter = ParameterBinding::find (tree, id);
    if (parameter != nullptr)
        attachment = std::make_unique<SwitchAttachment> (*tree, id, *this);
    paramID = parameter != nullptr ? id : juce::String();

    image = FilmStrip::loadInstalled (imagePath);
    offImage = FilmStrip::offHalf (image);
    onImage = FilmStrip::onHalf (image);

    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->getValue());
}

SwitchCustom::SwitchCustom (const void* data, int size)
{
    image = FilmStrip::loadEmbedded (data, size);
    offImage = FilmStrip::offHalf (image);
    onImage = FilmStrip::onHalf (image);
}

SwitchCustom::~SwitchCustom()
{
    attachment.reset();
    onImage = {};
    offImage = {};
    image = {};
    paramID = {};
}

void SwitchCustom::makeAttachment (juce::AudioProcessorValueTreeState* tree, juce::String id, bool)
{
    ParameterBinding::rebind (tree, id, *this, attachment, paramID);
}

void SwitchCustom::paintButton (juce::Graphics& g, bool, bool)
{
    FilmStrip::applyDisabledLook (*this);

    const auto& shown = getToggleState() ? onImage : offImage;
    if (! shown.isValid())
        return;

    g.setOpacity (1.0f);
    // Each axis scales on its own: a 40 by 20 half in 80 by 60 bounds is stretched by 2 and 3. The
    // size check keeps the divisions from having a zero divisor.
    if (shown.getWidth() == 0 || shown.getHeight() == 0)
        g.drawImageAt (shown, 0, 0);
    else
        g.drawImageTransformed (shown, juce::AffineTransform::scale ((float) getWidth() / (float) shown.getWidth(),
                                                                     (float) getHeight() / (float) shown.getHeight()));
}

void SwitchCustom::enablementChanged()
{
    juce::ToggleButton::enablementChanged();
    FilmStrip::applyDisabledLook (*this);
}

void SwitchCustom::parentHierarchyChanged()
{
    juce::ToggleButton::parentHierarchyChanged();
    FilmStrip::applyDisabledLook (*this);
}
