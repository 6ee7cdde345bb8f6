#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/EquipComp.h"
#include "panels/controls/ComboBoxCustom.h"
#include "rack/MeterGainComp.h"
#include "session/Equip.h"
#include "ui/PollBeat.h"

#include <cstdint>
#include <functional>
#include <memory>

class Session;

/** The title bar of a rack strip: the large area under the rack that shows the strip's unit
    panel with everything around it: the unit's name, the slot's link and mid/side selectors,
    the unit-preset selector with its save and delete buttons, a warning line that counts down
    to the next start or end of one of the unit's reservations, to an idle time-out or to the end
    of the account's credit, a "Preview" bar, the unit's converter and channel format, and a gain
    and meter strip at each side. It also holds the panel factory, the one place that knows every
    model panel class.

    Abstract: SingleTitleComp (one unit) and DualTitleComp (a dual-mono pair) complete it. The
    rack strip builds one, then sets `panel`, the gain strips and the texts; the subclass adds
    them and places the panel after calling TitleComp::resized.

    @code
    auto panel = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context, unit));
    bar->panel = panel;                         // bar: a SingleTitleComp of (slot, session)
    bar->leftGainMeter = std::make_unique<StereoMeterGainComp> (slot, session);
    bar->rightGainMeter = std::make_unique<StereoMeterGainComp> (slot + 1, session);
    @endcode

    Opening the window changes no slot setting: the selectors adopt the slot's Link and M/S
    values when they are first bound. The countdown runs every 100 ms once `panel` is set and
    reads the Session's account values and idle timers and a consistent copy of the unit's
    status (Equip::getStatus); it never walks a list that the Session's thread refills.

    Ownership: shared by its rack strip; it owns the gain strips and shares the panel. The
    Session outlives it. Everything runs on the message thread. */
class TitleComp : public juce::Component,
                  public juce::Timer,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener,
                  public juce::Label::Listener
{
public:
    static constexpr int tickIntervalMs = 100;
    /** Seconds that stand for "no limit" in the countdown. */
    static constexpr int noLimitSeconds = 86400;
    /** A preview counter at this value or above fills the preview bar. */
    static constexpr int previewFull = 45000;

    /** Item ids of msSelector. */
    enum MidSide
    {
        msDisabled = 1,
        msEnabled = 2,
    };

    /** The wall-clock time in milliseconds since 1 January 1970, as the countdown reads it. */
    using Clock = std::function<int64_t()>;

    ~TitleComp() override;

    //==============================================================================
    // [message]
    /** Appends the strip's rack-preset entry ("Single" or "Dual") to a rack preset element. */
    virtual void appendToRackPreset (juce::XmlElement* parent) = 0;

    /** Recalls the strip's units from a rack-preset entry; null recalls nothing. */
    virtual void recallPreset (juce::XmlElement* entry) = 0;

    /** The preset selector recalls the chosen unit preset; linkSelector is ignored here (the
        subclasses handle it before passing the call on). */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** The save button opens the preset name field, the delete button deletes the shown user
        preset. */
    void buttonClicked (juce::Button* button) override;

    /** The preset name field closed: stores a new user preset under the typed name. */
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    /** Does nothing. */
    void labelTextChanged (juce::Label* label) override;

    /** The preview bar and the countdown line; nothing while no panel is set. */
    void timerCallback() override;

    /** Places the children; the gain strips at fixed places, the rest after the bar's size.
        Subclasses call it first, then place their panels. */
    void resized() override;

    /** Fills the preset selector from the panel's copies of the preset files. */
    void refreshPresetSelector();

    /** Moves the bar delta slots along the rack: the selectors are bound to the new slot's Link
        and M/S parameters (which take the old slot's values first), then both gain strips move
        by delta, the one ahead first (the right one up the rack, the left one down it), so that
        each slot's gains travel before the other strip overwrites them. The caller keeps the
        new slot within 0 to 8. */
    void move (int delta);

    int getSlot() const noexcept { return slot; }

    /** Replaces the countdown's clock (tests); an empty clock restores the system's. */
    void setClock (Clock clock);

    /** The panel of the unit's model: made as the model's declaration says, for the model id that
        equals the unit's model id (exact, case-sensitive text), built with the session and the
        unit and listening to the unit's parameters; empty for a model this client does not know
        or a null unit. Sets no bounds and adds the panel nowhere; the caller owns it, and its
        deleter detaches it before any part of it is destroyed. */
    static std::shared_ptr<EquipComp> createEquipComp (const PanelContext& context, std::shared_ptr<Equip> unit);

protected:
    /** Builds the children, binds the selectors to the slot's Link and M/S parameters (keeping
        their values) and starts the 100 ms tick. Only the subclasses build a title bar. */
    TitleComp (int slot, Session* session);

    /** Stops the tick for good (a title bar without a panel has nothing to count down). */
    void stopTicking();

    /** Binds the two selectors to the current slot's parameters. */
    void bindSelectors();

    /** Builds and adds the gain strips of the slot and the next (mono or stereo), and sets the
        format and conversion texts from the unit (none: no converter named). A stereo bar offers
        the M/S selector, except for a chain. */
    void addGainStrips (bool mono, const Equip* unit);

    /** Raises the bar's own children (the title row, the format line, the gain strips and any
        a subclass added) above its panels, keeping their order among themselves: a plate taller
        than the room between the rows leaves them visible and clickable. Subclasses call it once
        their panels are added. */
    void keepBarInFront();

    Session* session;
    int slot;

public:
    //==============================================================================
    // The children and the shown panel: set by the rack strip and the subclasses, read by tests.
    double previewProgress = 0.0;
    juce::ProgressBar previewBar { previewProgress };
    juce::Label titleLabel;
    juce::Label linkLabel;
    ComboBoxCustom linkSelector;
    juce::Label msLabel;
    ComboBoxCustom msSelector;
    juce::Label timeLabel;
    juce::Label conversionLabel;
    juce::Label formatLabel;
    juce::ComboBox presetSelector;
    juce::ImageButton saveButton;
    juce::ImageButton deleteButton;
    juce::Label presetNameLabel;
    std::unique_ptr<MeterGainComp> leftGainMeter;
    std::unique_ptr<MeterGainComp> rightGainMeter;
    std::shared_ptr<EquipComp> panel;

private:
    int64_t nowMs() const;
    void showPreview (int counter);
    void showCountdown (const Equip::Status& status);

    Clock clock;
    PollBeat beat { tickIntervalMs }; // keeps the tick in step with the other title bars'

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleComp)
};
