#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/reverb/BricSliderContinuous.h"
#include "equipment/reverb/TextButtonCustom.h"
#include "panels/ModelPanel.h"

#include <array>
#include <memory>
#include <vector>

class BricReverbRoad;

/** The BRIC_M7 model: a reverb unit whose 23 settings are all whole numbers.
    Gives the host parameters of "BRIC_M7_1". The parameters belong to the processor's
    parameter store.

    Its panel is a view of the stored settings: the model table gives the front plate
    "BRIC_M7/bricasti_bg_midi.jpg" and the Input Gain knob; the panel adds 17 LCD knobs, each
    showing the unit's display text of its value, and five menu buttons (Reverb Time, Pre Delay,
    Delay Time, Audio Format, Factory Preset) whose texts follow their parameters. The knobs are
    bound to their parameters; a menu choice writes its stored setting and marks its program
    block on the unit's reverb road (BricReverbRoad), which sends the blocks whether or not a
    panel exists. Building the panel marks both blocks, so the unit gets its whole setting again.

    A unit whose parameter list is not the 23 reverb parameters (a second unit, "BRIC_M7_2") gets
    the plate and an unbound Input Gain knob only, and nothing is sent for it.

    Menus go through the menu runner at the mouse position; an answer that arrives after the
    panel is gone is dropped by the runner. [message] */
class BRIC_M7 : public ModelPanel
{
public:
    static constexpr int numKnobs = 17;
    static constexpr int numButtons = 5;

    /** The control ids of the five buttons. */
    enum ButtonControl
    {
        reverbTimeControl = 18,
        preDelayControl = 19,
        delayTimeControl = 20,
        audioFormatControl = 21,
        factoryPresetControl = 22,
    };

    /** The panel of a unit of this model (see the class comment). [message] */
    BRIC_M7 (const PanelContext& context, std::shared_ptr<Equip> unit);

    // [message] once per plug-in instance, while the processor is constructed
    /** Creates the model's 23 parameters in control order,
        and registers each under its unit key in the registry of the instance that owns the store. */
    static void createParameters (juce::AudioProcessorValueTreeState& store, ParameterRegistry& registry);

    //==============================================================================
    // [message]
    void resized() override;

    /** A stored setting by name ("Reverb Time", "Wet Mix    "); 0 on an inert panel. */
    int getStoredParam (const juce::String& settingName) const;

    /** Stores a setting (limited to its range) with the host's notifying set inside a gesture. */
    void setStoredParam (const juce::String& settingName, int value);

    /** The LCD knob of control id 1 to 17, or null (also on an inert panel). */
    BricSliderContinuous* getKnob (int controlId) const;

    /** The menu button of control id 18 to 22, or null (also on an inert panel). */
    TextButtonCustom* getMenuButton (int controlId) const;

    /** The unit's road, or null (an inert panel, a store without a keeper). */
    BricReverbRoad* getRoad() const noexcept { return road; }

    /** The item texts of the range menus (overall index order) and of the audio format menu. */
    const std::vector<juce::String>& getReverbTimeTexts() const noexcept { return reverbTimeTexts; }
    const std::vector<juce::String>& getPreDelayTexts() const noexcept { return preDelayTexts; }
    const std::vector<juce::String>& getDelayTimeTexts() const noexcept { return delayTimeTexts; }

private:
    void buildKnobs();
    void buildButtons();
    void showRangeMenu (int controlId);
    void showAudioFormatMenu();
    void showFactoryPresetMenu();
    void rangeMenuAnswered (int controlId, int result);
    void audioFormatMenuAnswered (int result);
    void factoryPresetMenuAnswered (int result);
    const std::vector<juce::String>* textsOf (int controlId) const;
    void showStored (int controlId);

    BricReverbRoad* road = nullptr;
    std::array<std::unique_ptr<BricSliderContinuous>, numKnobs> knobs;    // control ids 1 to 17
    std::array<std::unique_ptr<TextButtonCustom>, numButtons> buttons;    // control ids 18 to 22
    std::vector<juce::String> reverbTimeTexts, preDelayTexts, delayTimeTexts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BRIC_M7)
};
