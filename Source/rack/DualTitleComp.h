#pragma once

#include "panels/controls/SwitchCustom.h"
#include "rack/TitleComp.h"

#include <vector>

/** The title bar of a rack strip that holds a dual-mono pair: two units of one model used as the
    left and the right channel. It holds both panels and shows one at a time under the Left/Right
    view switch, and links the two panels' corresponding controls itself (paired by position in
    their linkable lists, EquipComp::getLinkableSliders and getLinkableButtons) in the mode of the
    slot's link selector: 1 None, 2 Absolute, 3 Relative. The panels' own link modes stay None.

    @code
    auto left = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context, leftUnit));
    auto right = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context, rightUnit));
    titleComp = std::make_shared<DualTitleComp> (slot, session, left, right, dualEntry);
    @endcode

    The preset selector, countdown and preview bar follow the shown panel (`panel`); both panels
    share their model's presets. The hidden panel keeps sending and refreshing its meters.

    Ownership: shared by its rack strip; shares both panels, owns the gain strips, the switch and
    the pair lists, whose controls belong to the panels. Message thread. */
class DualTitleComp : public TitleComp,
                      public juce::Slider::Listener
{
public:
    /** `left`, `right`: the factory's panels of the pair's units, not null. `entry`: null, or a
        rack preset's "Dual" element. [message] */
    DualTitleComp (int slot, Session* session, std::shared_ptr<EquipComp> left, std::shared_ptr<EquipComp> right,
                   const juce::XmlElement* entry = nullptr);

    /** Stops listening to the paired controls (a panel may outlive the title bar), then lets the
        panels go. [message] */
    ~DualTitleComp() override;

    //==============================================================================
    // [message]
    /** The title bar's layout; the view switch centred at (w / 2 + 4, h - 17); the title from the
        left unit's name and the shown side; the shown panel at the size of its front plate and
        the other at 0 x 0, both centred at (w / 2 + 2, h / 2). */
    void resized() override;

    /** Appends a "Dual" element holding a "Single" of the left unit, then one of the right. */
    void appendToRackPreset (juce::XmlElement* parent) override;

    /** With at least two children, the left unit takes the first child's values and the right
        unit the second's; otherwise nothing. */
    void recallPreset (juce::XmlElement* entry) override;

    /** The link selector links or unlinks the pairs; every selector then goes on to the title
        bar's handler (unit presets). */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** The view switch shows the other panel; a linked button gives its partner its state; then
        the title bar's handler (save and delete). */
    void buttonClicked (juce::Button* button) override;

    /** A linked slider moves its partner, keeping the pair's offset (modes 2 and 3). */
    void sliderValueChanged (juce::Slider* slider) override;

    //==============================================================================
    // Read by tests and the rack strip.
    int linkMode = EquipComp::linkNone;
    juce::Label viewLabel;
    SwitchCustom viewSwitch;
    std::vector<EquipComp::SliderPair> linkedSliders;
    std::vector<EquipComp::ButtonPair> linkedButtons;
    std::shared_ptr<EquipComp> leftPanel, rightPanel;

private:
    void applyLinkMode (int mode);
    void listenToPairs (bool listen);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualTitleComp)
};
