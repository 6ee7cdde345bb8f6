#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/ControlMgr.h"
#include "ui/PollBeat.h"

#include <memory>
#include <vector>

class PresetStore;

/** The base of every equipment model's panel: it draws the unit's front plate with a black
    frame, is the unit's control bridge (ControlMgr), refreshes the panel's meters every 30 ms
    from the unit's indicator values, links pairs of the unit's own controls (left and right of
    a stereo unit) in the modes None (1), Absolute (2) and Relative (3), names the controls that
    a dual-mono pair links across two panels, and finds the model's elements of the factory and
    user preset files.

    A model panel passes its background image to the base, creates its controls on top, binds
    control i to the host parameter of element i of getUnitParams() (when i is below its
    length), and adds its link pairs to linkedSliders and linkedButtons.

    @code
    auto panel = EquipComp::create<UA_1176> (context, unit);   // built, then listening
    panel->setLink (3);                                         // Relative
    @endcode

    Build panels with create(): it starts the bridge's listening once the whole panel exists,
    and its deleter stops listening and the timers before any part of the panel is destroyed,
    so that no parameter notification from another thread meets a half-built or half-destroyed
    model. A panel destroyed otherwise detaches in its base's destructor.

    Threads: everything runs on the message thread, except parameterChanged (ControlMgr).
    Ownership: held by std::shared_ptr by its title bar; the controls that the link pairs point
    to belong to the model panel. */
class EquipComp : public juce::Component,
                  public ControlMgr,
                  public juce::Slider::Listener,
                  public juce::Button::Listener
{
public:
    static constexpr int indicatorTimerId = 1;
    static constexpr int indicatorIntervalMs = 30;

    /** Link modes: the values of a slot's "Link" parameter and of the link selectors. */
    enum LinkMode
    {
        linkNone = 1,
        linkAbsolute = 2,
        linkRelative = 3,
    };

    /** Two sliders that follow each other while linked; offset is second minus first, in the
        sliders' own units, fixed when Relative linking starts. The sliders are not owned. */
    struct SliderPair
    {
        juce::Slider* first = nullptr;
        juce::Slider* second = nullptr;
        float offset = 0.0f;
    };

    /** Two buttons whose toggle states follow each other while linked. Not owned. */
    struct ButtonPair
    {
        juce::Button* first = nullptr;
        juce::Button* second = nullptr;
    };

    /** backgroundImage: relative to the equipment image folder, "MODEL/file.png". [message] */
    EquipComp (const PanelContext& context, std::shared_ptr<Equip> equip, const juce::String& backgroundImage);
    ~EquipComp() override;

    /** Builds a panel, starts its listening, and hands it out with a deleter that detaches it
        before destroying it. [message] */
    template <typename Panel, typename... Args>
    static std::shared_ptr<Panel> create (Args&&... args)
    {
        std::shared_ptr<Panel> panel (new Panel (std::forward<Args> (args)...), [] (Panel* p) {
            p->EquipComp::detach();
            delete p;
        });
        panel->attach();
        return panel;
    }

    //==============================================================================
    // [message]
    /** The background unscaled at (0, 0), then a 1-pixel black frame around the panel. */
    void paint (juce::Graphics& g) override;

    /** The controls that a dual-mono pair links with the same positions of the other panel;
        none in the base. */
    virtual std::vector<juce::Slider*> getLinkableSliders();
    virtual std::vector<juce::Button*> getLinkableButtons();

    /** Moves a linked slider's partners (modes 2 and 3 only). */
    void sliderValueChanged (juce::Slider* slider) override;

    /** Gives a linked button's partners its state (modes 2 and 3 only). */
    void buttonClicked (juce::Button* button) override;

    /** Sets the panel's meters from the unit's indicator values; nothing in the base. */
    virtual void updateIndicators();

    /** Id 1 refreshes the indicators; every other id goes to the bridge. */
    void timerCallback (int timerID) override;

    /** Stores the link mode; 2 and 3 link the pairs (Absolute with offset 0, Relative with the
        present difference), 1 unlinks them, any other value only stores it. */
    void setLink (int mode);

    /** Stops the indicator refresh, then detaches the bridge (ControlMgr::detachBridge). Runs
        before any part of the panel is destroyed; does nothing the second time. */
    void detach();

    /** Fills a rack preset's "Single" element that the caller created: "name" = the unit's
        short name, "id" = its equipment id, then the unit's parameter entries. */
    void appendToRackPreset (juce::XmlElement* single) const;

    int getLinkMode() const noexcept { return linkMode; }
    bool hasLinkPairs() const noexcept { return ! linkedSliders.empty() || ! linkedButtons.empty(); }
    const juce::Image& getBackground() const noexcept { return background; }

    /** The preset files' store and the model's elements in it (null when absent); use them
        under the store's lock. */
    const std::shared_ptr<PresetStore>& getPresetStore() const noexcept { return presets; }
    juce::XmlElement* getFactoryUnitPresets() const noexcept { return factoryUnitPresets; }
    juce::XmlElement* getUserUnitPresets() const noexcept { return userUnitPresets; }

    /** Adds the listeners to (or removes them from) both members of every pair; the framework's
        listener lists add a listener only once. For the panel's own pairs and for the pairs a
        dual title bar makes across its two panels. [message] */
    static void listenToLinkPairs (const std::vector<SliderPair>& sliders, const std::vector<ButtonPair>& buttons,
                                   juce::Slider::Listener* sliderListener, juce::Button::Listener* buttonListener,
                                   bool listen);

protected:
    /** Called at the end of setLink, after the pairs were linked or unlinked. */
    virtual void linkModeChanged() {}

    int linkMode = linkNone;
    std::vector<SliderPair> linkedSliders;
    std::vector<ButtonPair> linkedButtons;

    std::shared_ptr<PresetStore> presets;
    juce::XmlElement* factoryUnitPresets = nullptr;  // inside presets; not owned
    juce::XmlElement* userUnitPresets = nullptr;     // inside presets; not owned

    juce::Image background;

private:
    void listenToPairs (bool listen);

    PollBeat beat { indicatorIntervalMs }; // keeps the indicators' refresh in step with the window's meters

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EquipComp)
};
