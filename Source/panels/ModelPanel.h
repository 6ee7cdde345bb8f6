#pragma once

#include "panels/EquipComp.h"
#include "panels/ModelTable.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class Indicator;
class LED;
class LEDArray;
class FillLEDIndicator;
class FillBitMapIndicator;

/** The panel of an equipment model built from its ModelTable: the controls bound to the unit's
    parameters by control id, the meters and lamps refreshed from the unit's indicator values
    with their encodings, the own link pairs, the linkable lists, the lamp rules and the push
    buttons that step controls.

    Construction builds the controls, then the meters, then the steppers, in table order (member
    order), then adds the children in add order, then joins radio groups in member order, then
    shows every lamp rule's source state and every meter's starting state; resized() alone places
    them, but for a stepper placed when built. A control whose control id lies beyond the unit's parameter list (a unit without a
    list, a list shorter than the table) is built unbound and disabled; meters work regardless.

    A model class derives from it, passes its background and table, and may add children of its
    own and override updateIndicators, buttonClicked, sliderValueChanged, paintOverChildren,
    timerCallback or parameterChanged, calling this class's version.

    Destruction detaches the bridge, removes the panel's own listeners (the steppers' first) and
    cancels the pending lamp update before the members are destroyed in reverse member order.

    Threads: everything on the message thread, except parameterChanged (any thread), which only
    notes a value in atomics for the parameter lamp rules and posts one pre-allocated
    asynchronous update (posting takes the message queue's lock for a moment; nothing is
    allocated). The lamps change when the message loop delivers that update. */
class ModelPanel : public EquipComp,
                   private juce::AsyncUpdater
{
public:
    /** `table` must outlive the panel (a model's static table). [message] */
    ModelPanel (const PanelContext& context, std::shared_ptr<Equip> equip, const juce::String& backgroundImage,
                const ModelTable& table);
    ~ModelPanel() override;

    //==============================================================================
    // [message]
    void resized() override;
    std::vector<juce::Slider*> getLinkableSliders() override;
    std::vector<juce::Button*> getLinkableButtons() override;

    /** Applies the slider lamp rules, then the base's linking. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** A stepper steps its target; the link button asks the URL opener for its link name;
        switches apply their lamp rules. Then the base's linking, for every button. */
    void buttonClicked (juce::Button* button) override;

    /** Every meter with an encoding reads its indicator value and shows the new state,
        repainting when it changed (or always, where its row says so). */
    void updateIndicators() override;

    /** [any] Notes the value for the parameter lamp rules of this parameter. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // [message] what tests and model classes look at
    const ModelTable& getTable() const noexcept { return table; }
    int getNumMembers() const noexcept { return (int) members.size(); }
    juce::Component& getMember (int memberIndex) { return *members[(size_t) memberIndex]; }
    juce::Component& getControl (int i) { return *members[(size_t) i]; }
    juce::Component& getMeter (int i) { return *members[table.controls.size() + (size_t) i]; }
    juce::ImageButton& getStepper (int i) { return *stepperButtons[(size_t) i]; }
    juce::Slider* getSlider (int controlIndex) const { return sliders[(size_t) controlIndex]; }
    juce::Button* getButton (int controlIndex) const { return buttons[(size_t) controlIndex]; }

    /** True when control row i is bound to a parameter of the unit's list. */
    bool isBound (int controlIndex) const;

    /** The table's link button, or null. */
    juce::TextButton* getLinkButton() const noexcept { return linkButton.get(); }

    /** The state a meter shows: a frame, an LED's 0 or 1, a mask or an opacity. */
    int getMeterState (int meterIndex) const;

    /** The bounds resized() gives a member (from its row and its image). */
    juce::Rectangle<int> getMemberBounds (int memberIndex) const;

protected:
    void linkModeChanged() override;

private:
    struct MeterState
    {
        Indicator* indicator = nullptr;
        LED* led = nullptr;
        LEDArray* array = nullptr;
        FillLEDIndicator* fill = nullptr;
        FillBitMapIndicator* bitmap = nullptr;
        int shown = 0;
    };

    struct ParameterWatch
    {
        std::atomic<float> value { 0.0f };
        std::atomic<bool> pending { false };
    };

    void buildControl (const ControlRow& row);
    void buildMeter (const MeterRow& row);
    void buildStepper (const StepperRow& row);
    void step (const StepperRow& row);
    void addChildrenInOrder();
    void listenToLampSources (bool listen);
    void refreshMeter (int meterIndex, bool force);
    void showMeterState (int meterIndex, int state, bool force);
    void applyLampRules (LampRule::Source source, int control, double value);
    void applyLamp (const LampRule& rule, double value, double alsoValue = 0.0);
    int watchFor (int controlId);
    int controlIndexOf (int controlId) const;
    void handleAsyncUpdate() override;

    const ModelTable& table;
    std::vector<std::unique_ptr<juce::Component>> members;   // controls, then meters
    std::unique_ptr<juce::TextButton> linkButton;            // above all members, or null
    std::vector<juce::Rectangle<int>> memberBounds;
    std::vector<juce::Slider*> sliders;                      // per control; null if not a slider
    std::vector<juce::Button*> buttons;                      // per control; null if not a button
    std::vector<int> controlIds;                             // per control: the id bound, or none
    std::vector<MeterState> meterStates;
    std::vector<juce::ImageButton*> stepperButtons;          // per stepper row
    std::vector<std::unique_ptr<ParameterWatch>> watches;    // per parameter a rule reads
    std::vector<const juce::String*> watchedIds;             // per watch: the parameter's id
    std::vector<int> watchedControls;                        // per watch: its control id
    std::vector<std::pair<int, int>> ruleWatches;            // per lamp rule: its watch, its second's (or -1)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelPanel)
};
