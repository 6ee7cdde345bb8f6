#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/controls/SliderContinuous.h"
#include "panels/controls/SwitchCustom.h"
#include "panels/meters/MeterComp.h"
#include "ui/PollBeat.h"

class Session;

/** The tall plate at each side of a unit's panel in a title bar: the level meters and clip lamps
    of one rack slot, polled from the Session every 30 ms, and the faders of the slot's "Gain
    Left" and "Gain Right" parameters with the "Gain Link" switch. The base binds all three
    controls; MonoMeterGainComp and StereoMeterGainComp choose the plate and what is shown.

    Host parameters exist for slots 0 to 8 only. A strip of another slot (the right strip of the
    last rack slot) binds nothing: its faders and switch are disabled and change no parameter,
    while its meters still show what the Session keeps for the slot.

    @code
    auto strip = std::make_unique<StereoMeterGainComp> (slot, session);
    strip->setBounds (4, 7, 129, 309);
    strip->move (+1);   // now shows slot + 1, carrying the gains and the link along
    @endcode

    Ownership: built by a rack strip and owned by its title bar, which adds and places it. The
    Session and its parameter store are not owned and outlive it. Everything runs on the
    message thread. */
class MeterGainComp : public juce::Component,
                      public juce::Timer
{
public:
    static constexpr int pollIntervalMs = 30;
    static constexpr int faderFrames = 120;
    static constexpr int meterTopOffset = 13;

    ~MeterGainComp() override;

    //==============================================================================
    // [message]
    /** The plate stretched over the whole strip (nothing for an undecodable plate). */
    void paint (juce::Graphics& g) override;

    /** Shows the slot's latest levels and clip states on both meters. */
    void timerCallback() override;

    /** Moves the strip delta slots along the rack: each control is bound to the new slot's
        parameter, which first takes the old slot's value, so the gains and the link travel with
        the strip and the old slot keeps its own. Onto a slot without parameters the bindings
        are dropped (the old parameters keep their values); back from one, the controls bind
        as new and take the parameters' values. The meters follow from the next tick. */
    void move (int delta);

    int getSlot() const noexcept { return slot; }

protected:
    /** Only the subclasses build strips: plateData/plateSize is the encoded plate. [message] */
    MeterGainComp (int slot, Session* session, const void* plateData, int plateSize);

    /** Tells the meters whether the plate, stretched over the strip, covers them; after the
        subclass has placed them. [message] */
    void placeMetersOverPlate();

    /** Binds the three controls to the slot's parameters, or drops the bindings for a slot
        without parameters; enables the controls only when bound. [message] */
    void bindControls();

    int slot;
    juce::Image background;

private:
    juce::Image stretchedPlate; // the plate stretched over the strip, made again on a new size or scale
    float stretchedScale = 0.0f;
    juce::Point<int> stretchedSize;

public:
    // The children, owned; the subclasses add and place the ones they show. Read by tests.
    SliderContinuous leftFader;
    SliderContinuous rightFader;
    SwitchCustom linkSwitch;
    MeterComp leftMeter;
    MeterComp rightMeter;

protected:
    Session* session;

private:
    PollBeat beat { pollIntervalMs }; // keeps the poll in step with the window's other meters

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterGainComp)
};
