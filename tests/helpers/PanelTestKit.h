#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "helpers/MessagePump.h"
#include "helpers/StubProcessor.h"

namespace tessivar::test
{
/** A stub processor with a parameter store holding the parameters a panel test adds. Owned by
    the test. */
class ParameterHost
{
public:
    explicit ParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : tree (processor, nullptr, "PARAMS", std::move (layout))
    {
    }

    juce::RangedAudioParameter& operator[] (const juce::String& id) { return *tree.getParameter (id); }

    /** The parameter's value in its own range. */
    float plain (const juce::String& id)
    {
        auto& p = (*this)[id];
        return p.convertFrom0to1 (p.getValue());
    }

    /** Sets the parameter to a value in its own range, as the host does. */
    void setPlain (const juce::String& id, float value)
    {
        auto& p = (*this)[id];
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    StubProcessor processor;
    juce::AudioProcessorValueTreeState tree;
};


/** A mouse event on `c` at `pos`, with the button pressed at `downPos` (a wheel event passes
    no modifiers). */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos,
                                    bool dragged = false,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                             mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now,
                             downPos, now, 1, dragged);
}

/** A click (press and release without moving) at the centre of `c`. */
inline void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (mouseEvent (c, centre, centre));
    c.mouseUp (mouseEvent (c, centre, centre));
}

/** A press at the centre of `c`, a drag `dy` pixels down and a release. */
inline void drag (juce::Component& c, float dy)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto to = centre.translated (0.0f, dy);
    c.mouseDown (mouseEvent (c, centre, centre));
    c.mouseDrag (mouseEvent (c, centre.translated (0.0f, dy / 2), centre, true));
    c.mouseDrag (mouseEvent (c, to, centre, true));
    c.mouseUp (mouseEvent (c, to, centre, true));
}
} // namespace tessivar::test
