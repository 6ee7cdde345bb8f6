#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/controls/SliderContinuous.h"
#include "panels/controls/SwitchCustom.h"
#include "panels/meters/MeterComp.h"
#include "rack/TitleComp.h"
#include "ui/PollBeat.h"

#include <memory>

class Equip;
class Session;

/** A rack strip: one occupied slot of the rack row, 136 x 146 pixels as the editor lays it out.
    It shows its unit's maker and name, a thumbnail of the model, the slot's Mix knob and In/Out
    switch and two small level meters polled from the Session every 30 ms, and it owns the slot's
    title bar (the large area with the unit's panel and the gain strips), which the editor adds,
    places and shows while the strip is selected.

    Abstract: SinglePanelComp (one unit), DualPanelComp (a dual-mono pair) and
    PlaceholderPanelComp (a unit this client cannot show) complete it. The subclass chooses the
    plate, adds the meters it shows, builds the title bar and places the meters.

    @code
    auto strip = std::make_unique<SinglePanelComp> (slot, context, unit, nullptr);
    strip->setBounds (4 + slot * PanelComp::widthInRow (n), 116, PanelComp::widthInRow (n), 146);
    editor.addAndMakeVisible (*strip);
    editor.addChildComponent (*strip->titleComp);
    strip->move (+1);      // a unit was inserted before it: all seven slot settings travel along
    @endcode

    The strip takes no mouse clicks itself (a click on an empty part reaches the editor); its
    knob and switch take theirs. Binding the knob and switch, like the title bar's selectors,
    keeps the slot's values: building a strip changes no slot setting.

    Ownership: owned by the editor; it owns its controls, meters, labels and thumbnail and
    shares its title bar. The Session and its parameter store outlive it. Message thread only. */
class PanelComp : public juce::Component,
                  public juce::Timer
{
public:
    static constexpr int pollIntervalMs = 30;
    static constexpr int mixFrames = 90;
    static constexpr int meterTopOffset = 5;
    /** A strip's size in a row that has room for it, and the room of the whole row. */
    static constexpr int stripWidth = 136;
    static constexpr int stripHeight = 146;
    static constexpr int rowWidth = 1095;
    /** The right id a strip of one mono unit reports: no right unit. */
    static constexpr int noRightUnit = 200;

    ~PanelComp() override;

    //==============================================================================
    // [message]
    /** The ids the editor writes into the rack configuration's "left" and "right". */
    virtual int getLeftEquipId() const = 0;
    virtual int getRightEquipId() const = 0;

    /** Appends the strip's rack-preset entry ("Single" or "Dual") to a rack preset element. */
    virtual void appendToRackPreset (juce::XmlElement* parent) = 0;

    /** Shows the slot's latest levels and clip states on both meters. */
    void timerCallback() override;

    /** The plate at (0, 0), unscaled; the thumbnail fitted into (7, 37, w - 14, 30), shrunk with
        its proportions when larger, never enlarged, centred; a white frame while selected. */
    void paint (juce::Graphics& g) override;

    /** Meters, labels, knob and switch after the strip's size. Each meter is the bar's width x
        (its height + 8); tops at h - 70 on a single strip and h - 78 on a pair's. */
    void resized() override;

    /** Moves the strip delta slots along the rack: the knob and the switch, then the title bar's
        selectors, then its right and its left gain strip are bound to the new slots, each new
        parameter taking the old one's value. A target outside 0..8 changes nothing at all. */
    void move (int delta);

    int getSlot() const noexcept { return slot; }

    // [any]
    /** The width of each strip when n strips share the row: min(136, 1095 / n), whole pixels,
        so that every one of up to nine strips can be seen and reached. */
    static int widthInRow (int numStrips) noexcept;

protected:
    /** Builds the children and binds the knob and the switch to the slot's "Mix" and "In/Out"
        (keeping their values); starts the 30 ms poll. Only the subclasses build strips. */
    PanelComp (int slot, const PanelContext& context);

    /** Loads the thumbnail of a model (nothing for a missing file or an unsafe model id). */
    void loadThumbnail (const juce::String& model);

    /** Sets `chain` from the unit's category and disables the knob and the switch of a chain's
        unit that does not head it. */
    void applyChainRule (const Equip* unit);

    /** Where the meters stand: one unit's single meter at x 22; one unit's two at x 13 and 21;
        a pair's at x 12 and 20, 8 pixels higher. */
    enum class MeterLayout
    {
        mono,
        stereo,
        pair,
    };

    /** Chooses the meters' places and adds the meters: only the left one for a mono strip. */
    void showMeters (MeterLayout layout);

    /** Binds the knob and the switch to the current slot. */
    void bindControls();

    const PanelContext context; // handed to the strip's unit panels
    Session* session;
    int slot;
    /** The strip's plate, loaded once. */
    juce::Image plate;
    MeterLayout meterLayout = MeterLayout::stereo;

public:
    //==============================================================================
    // Read and written by the editor, read by tests.
    bool selected = false;
    bool chain = false;
    juce::Label nameLabel;
    juce::Label makerLabel;
    SwitchCustom inOutSwitch;
    SliderContinuous mixKnob;
    MeterComp leftMeter;
    MeterComp rightMeter;
    juce::Image thumbnail;
    std::shared_ptr<TitleComp> titleComp;

private:
    PollBeat beat { pollIntervalMs }; // keeps the poll in step with the window's other meters

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelComp)
};
