/*
 * Builds a reverb's panel and writes the user's menu choices to the parameter store. Control ids
 * are positions in one table of 23 parameters: 0 is the Input Gain knob made by the base panel, 1
 * to 17 are LCD knobs, and 18 to 22 are text buttons that open menus. A menu's answer arrives
 * later; it updates the caption, stores the value and then marks the preset or system part on the
 * road, if one was found. When the unit's parameters do not fit the table, neither knobs nor
 * buttons are made and the accessors give null or 0.
 */
#include "equipment/reverb/BRIC_M7.h"

#include "equipment/ModelDeclaration.h"
#include "equipment/reverb/BricFactoryPresets.h"
#include "equipment/reverb/BricPresetNames.h"
#include "equipment/reverb/BricReverbRoad.h"
#include "equipment/reverb/BricStoredSettings.h"
#include "equipment/reverb/BricTexts.h"
#include "equipment/reverb/BricTimeRanges.h"
#include "equipment/reverb/BricValueTexts.h"
#include "params/ParameterRegistry.h"
#include "session/Equip.h"
#include "ui/MenuRunner.h"

#include <iterator>

namespace
{
constexpr const char* plate = "BRIC_M7/bricasti_bg_midi.jpg";

// "Wet Mix    " and "Dry Mix    " end in four blanks, and so their ids in four underscores;
// saved projects and stored reverb settings find the parameters by these ids.
// clang-format off
const ParamSpec bricM7Params[] = {
    { "Input Gain",     ParamSpec::Int,   10,    2 },
    { "Modulation",     ParamSpec::Int,   11,    0 },
    { "Diffusion",      ParamSpec::Int,   10,    3 },
    { "Density",        ParamSpec::Int,   10,    3 },
    { "VLF",            ParamSpec::Int,   20,    10 },
    { "Size",           ParamSpec::Int,   30,    15 },
    { "Rolloff",        ParamSpec::Int,   70,    29 },
    { "Early Rolloff",  ParamSpec::Int,   70,    40 },
    { "Early Select",   ParamSpec::Int,   31,    12 },
    { "Erly Rvb Mix",   ParamSpec::Int,   40,    30 },
    { "Delay Level",    ParamSpec::Int,   15,    0 },
    { "Delay Mod",      ParamSpec::Int,   11,    0 },
    { "HF RT Mult",     ParamSpec::Int,   16,    13 },
    { "HF RT Xover",    ParamSpec::Int,   36,    20 },
    { "LF RT Mult",     ParamSpec::Int,   56,    14 },
    { "LF RT Xover",    ParamSpec::Int,   26,    13 },
    { "Wet Mix    ",    ParamSpec::Int,   67,    67 },
    { "Dry Mix    ",    ParamSpec::Int,   67,    0 },
    { "Reverb Time",    ParamSpec::Int,   136,   12 },
    { "Pre Delay",      ParamSpec::Int,   85,    5 },
    { "Delay Time",     ParamSpec::Int,   112,   0 },
    { "Audio Format",   ParamSpec::Int,   2,     0 },
    { "Factory Preset", ParamSpec::Int,   235,   0 },
};
// clang-format on

constexpr int numParams = (int) std::size (bricM7Params);
constexpr const char* lcdKnobImage = "BRIC_M7/bricasti_knob_meter_90f.png";
constexpr int lcdKnobFrames = 90;

/** The plate and the Input Gain knob (control 0); the rest are the panel's own children. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable t;
        // The 11 frames give one picture for each Input Gain position, 0 to 10.
        t.controls = { ControlRow::stepped (0, "BRIC_M7/knob_input_11f.png", 11, 23, 11) };
        return t;
    }();
    return table;
}

/** One LCD knob: its row of the knob table, in stacking order. The label stays with the row;
    the knob shows its value's text instead. */
struct KnobRow
{
    const char* label;  // 13 characters
    int controlId;
    int x, y;
};

// The array size is fixed, so a missing row would still compile and leave a zeroed one with
// control id 0. buildKnobs would then compute slot -1, far outside the knob array. Keep exactly
// one row for each id from 1 to 17.
const KnobRow knobTable[BRIC_M7::numKnobs] = {
    { "Wet  Mix     ", 16, 29, 147 },
    { "Dry  Mix     ", 17, 29, 241 },
    { "Modulation   ", 1, 636, 65 },
    { "Diffusion    ", 2, 636, 160 },
    { "Density      ", 3, 636, 257 },
    { "VLF Cut      ", 4, 302, 65 },
    { "Size         ", 5, 402, 65 },
    { "Rolloff      ", 6, 502, 65 },
    { "Early Rolloff", 7, 302, 160 },
    { "Early  Select", 8, 402, 160 },
    { "Erly/Rvrb Mix", 9, 502, 160 },
    { "Delay  Level ", 10, 302, 257 },
    { "Delay   Mod  ", 11, 402, 257 },
    { "HT RT Mult   ", 12, 855, 65 },
    { "HT RT Xover  ", 13, 855, 161 },
    { "LF RT Mult   ", 14, 754, 65 },
    { "LF RT Xover  ", 15, 754, 161 },
};

/** The display list of a knob's control id (1 to 15). */
const BricTextList& knobTexts (int controlId)
{
    switch (controlId)
    {
        case 1:  return modulationValueToText();
        case 2:  return diffusionValueToText();
        case 3:  return densityValueToText();
        case 4:  return vlfValueToText();
        case 5:  return sizeValueToText();
        // Rolloff and Early Rolloff both run to 70 and share one list.
        case 6:
        case 7:  return rolloffValueToText();
        case 8:  return earlySelectValueToText();
        case 9:  return earlyReverbMixValueToText();
        case 10: return delayLevelValueToText();
        case 11: return delayModValueToText();
        case 12: return hfRtMultValueToText();
        case 13: return hfRtXoverValueToText();
        case 14: return lfRtMultValueToText();
        // Meant for 15. Wet and dry, 16 and 17, get their texts in buildKnobs instead, and any
        // other stray id would silently show these texts.
        default: return lfRtXoverValueToText();
    }
}

// Flattens a time setting's ranges into one list. A text's position in it is the value stored for
// the parameter, so the order must stay that of expandTimeRanges.
std::vector<juce::String> timeTexts (BricTimeSetting setting)
{
    std::vector<juce::String> texts;
    for (const auto& v : expandTimeRanges (setting))
        texts.push_back (v.text);
    return texts;
}

/** Bounds and colours of the five buttons, by control id 18 to 22. */
struct ButtonRow
{
    int controlId;
    int x, y, width, height;
    juce::uint32 text;   // ARGB of the text, on and off
};

/** The program name sits just above the top row of knobs: the plate is taller than the room
    between a title bar's rows, and its top edge lies under the bar's title row. */
const ButtonRow buttonRows[BRIC_M7::numButtons] = {
    { BRIC_M7::factoryPresetControl, 160, 37, 330, 25, 0xFFFFFFFF },
    { BRIC_M7::preDelayControl, 130, 206, 150, 25, 0xFFFF0000 },
    { BRIC_M7::reverbTimeControl, 130, 110, 150, 25, 0xFFFF0000 },
    { BRIC_M7::delayTimeControl, 130, 300, 150, 25, 0xFFFF0000 },
    { BRIC_M7::audioFormatControl, 2, 95, 100, 25, 0xFFFF0000 },
};

// Reads the name from the parameter table, so the stored setting and the host parameter cannot
// drift apart. There is no bounds check: the id must be 0 to 22.
juce::String settingNameOf (int controlId)
{
    return bricM7Params[controlId].control;
}

juce::PopupMenu::Options atMouse()
{
    return juce::PopupMenu::Options().withMousePosition();
}
} // namespace

void BRIC_M7::createParameters (juce::AudioProcessorValueTreeState& store, ParameterRegistry& registry)
{
    registry.createModelParameters (store, makeParamList ("BRIC_M7", 1, bricM7Params));
}

//==============================================================================
BRIC_M7::BRIC_M7 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
    // The code below indexes the unit's parameters by control id without further checks, so the
    // count has to match first. Returning here leaves the knob and button slots empty, which the
    // accessors test for.
    if ((int) getUnitParams().size() != numParams || getParameterStore() == nullptr)
        return;   // the inert panel

    // Fill these lists before buildButtons: the time buttons' text rules keep pointers to them and
    // look their captions up there.
    reverbTimeTexts = timeTexts (BricTimeSetting::reverbTime);
    preDelayTexts = timeTexts (BricTimeSetting::preDelay);
    delayTimeTexts = timeTexts (BricTimeSetting::delayTime);

    // JUCE puts a newly added child on top of the earlier ones, so the order of these three steps
    // decides what covers what.
    buildKnobs();
    getControl (0).toFront (false);   // Input Gain above the LCD knobs, below the buttons
    buildButtons();

    // With no unit or no control keeper there is nothing to search with. The panel then still
    // stores values, and the menu answers skip their marks.
    if (getEquip() != nullptr && getControlKeeper() != nullptr)
        road = BricReverbRoad::findFor (*getControlKeeper(), getEquip()->shortName);
    if (road != nullptr)
        road->markBoth();   // the unit gets its whole setting again
}

void BRIC_M7::buildKnobs()
{
    auto* store = getParameterStore();
    const auto& params = getUnitParams();
    for (const auto& row : knobTable)
    {
        const auto& id = params[(size_t) row.controlId]->paramID;
        std::unique_ptr<BricSliderContinuous> knob;
        // Wet and dry levels carry a device value beside the text, so they are passed as pairs.
        // The other knobs take a plain list of texts.
        if (row.controlId == 16 || row.controlId == 17)
        {
            std::vector<std::pair<juce::String, int>> pairs;
            for (const auto& level : wetDryMixValueToText())
                pairs.emplace_back (level.text, level.deviceValue);
            knob = std::make_unique<BricSliderContinuous> (store, id, lcdKnobImage, lcdKnobFrames, std::move (pairs),
                                                           juce::Slider::RotaryVerticalDrag);
        }
        else
        {
            knob = std::make_unique<BricSliderContinuous> (store, id, lcdKnobImage, lcdKnobFrames, knobTexts (row.controlId),
                                                           juce::Slider::RotaryVerticalDrag);
        }

        // The limits come from the parameter itself, so a changed table row needs no change here.
        // The step of 1.0 keeps the knob on whole positions, the indexes of its texts.
        const auto& range = params[(size_t) row.controlId]->getNormalisableRange();
        knob->setRange (range.start, range.end, 1.0);
        knob->setBounds (row.x, row.y, knob->getFrameWidth(), knob->getFrameHeight() + 20);
        addAndMakeVisible (*knob);
        knob->valueChanged();   // the text of the stored value
        // Slot is id minus one, as Input Gain has no LCD knob: Modulation, control 1, goes to slot
        // 0 and Dry Mix, control 17, to slot 16. The move comes last because it empties the local
        // pointer.
        knobs[(size_t) (row.controlId - 1)] = std::move (knob);
    }
}

// Gives each button two things: a rule that turns its parameter's value into a caption, and a
// click action that opens the matching menu. Values outside a list yield an empty string rather
// than a read past its end.
void BRIC_M7::buildButtons()
{
    auto* store = getParameterStore();
    const auto& params = getUnitParams();
    for (const auto& row : buttonRows)
    {
        auto button = std::make_unique<TextButtonCustom> (store, params[(size_t) row.controlId]->paramID);
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (row.text));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (row.text));
        // Fill and outline are transparent in both states, so just the text is drawn over the
        // plate.
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        button->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*button);

        const int control = row.controlId;
        if (control == factoryPresetControl)
        {
            button->setTextRule ([] (int v) {
                const auto* preset = findFactoryPreset (v);
                return preset != nullptr ? preset->displayName : juce::String();
            });
            button->onClick = [this] { showFactoryPresetMenu(); };
        }
        else if (control == audioFormatControl)
        {
            button->setTextRule ([] (int v) {
                return v >= 0 && v < (int) std::size (BricText::audioFormats) ? juce::String (BricText::audioFormats[v])
                                                                               : juce::String();
            });
            button->onClick = [this] { showAudioFormatMenu(); };
        }
        else
        {
            // Never null here, since the three time controls are what remains after the two
            // branches above. The rule captures the pointer, not a copy, and relies on the panel's
            // list living as long as the button.
            const auto* texts = textsOf (control);
            button->setTextRule ([texts] (int v) {
                return v >= 0 && v < (int) texts->size() ? (*texts)[(size_t) v] : juce::String();
            });
            button->onClick = [this, control] { showRangeMenu (control); };
        }
        // Slots follow control ids, not the order of buttonRows: Factory Preset is built first but
        // goes to slot 4, and Reverb Time to slot 0.
        buttons[(size_t) (control - reverbTimeControl)] = std::move (button);
    }
    // The buttons have no bounds until resized places them, and no later size change is certain to
    // come.
    resized();
}

void BRIC_M7::resized()
{
    ModelPanel::resized();
    // A slot may still be empty, before buildButtons has run or on the inert panel, and is then
    // passed over.
    for (const auto& row : buttonRows)
        if (auto* button = getMenuButton (row.controlId))
            button->setBounds (row.x, row.y, row.width, row.height);
}

//==============================================================================
BricSliderContinuous* BRIC_M7::getKnob (int controlId) const
{
    return controlId >= 1 && controlId <= numKnobs ? knobs[(size_t) (controlId - 1)].get() : nullptr;
}

TextButtonCustom* BRIC_M7::getMenuButton (int controlId) const
{
    return controlId >= reverbTimeControl && controlId <= factoryPresetControl
               ? buttons[(size_t) (controlId - reverbTimeControl)].get()
               : nullptr;
}

int BRIC_M7::getStoredParam (const juce::String& settingName) const
{
    // The first button's existence shows that the panel was fully built. An inert panel answers 0,
    // which a caller cannot tell from a stored 0.
    auto* store = getParameterStore();
    return store != nullptr && buttons.front() != nullptr ? BricStoredSettings::get (*store, settingName) : 0;
}

void BRIC_M7::setStoredParam (const juce::String& settingName, int value)
{
    if (auto* store = getParameterStore(); store != nullptr && buttons.front() != nullptr)
        BricStoredSettings::set (*store, settingName, value);
}

// Gives null for any control but the three time buttons. The range menu methods use the result
// unchecked, so call them with those three ids alone.
const std::vector<juce::String>* BRIC_M7::textsOf (int controlId) const
{
    switch (controlId)
    {
        case reverbTimeControl: return &reverbTimeTexts;
        case preDelayControl:   return &preDelayTexts;
        case delayTimeControl:  return &delayTimeTexts;
        default:                return nullptr;
    }
}

// Puts a button's caption back in line with the stored value, as when a menu closes without a
// choice. If the value has no text, the old caption stays.
void BRIC_M7::showStored (int controlId)
{
    auto* button = getMenuButton (controlId);
    if (button == nullptr)
        return;
    const auto v = getStoredParam (settingNameOf (controlId));
    juce::String text;
    if (controlId == factoryPresetControl)
    {
        if (const auto* preset = findFactoryPreset (v))
            text = preset->displayName;
    }
    else if (controlId == audioFormatControl)
    {
        if (v >= 0 && v < (int) std::size (BricText::audioFormats))
            text = BricText::audioFormats[v];
    }
    else if (const auto* texts = textsOf (controlId); texts != nullptr && v >= 0 && v < (int) texts->size())
    {
        text = (*texts)[(size_t) v];
    }
    if (text.isNotEmpty() && button->getButtonText() != text)
        button->setButtonText (text);
}

//==============================================================================
void BRIC_M7::showRangeMenu (int controlId)
{
    const auto setting = controlId == reverbTimeControl ? BricTimeSetting::reverbTime
                       : controlId == preDelayControl   ? BricTimeSetting::preDelay
                                                        : BricTimeSetting::delayTime;
    const auto& texts = *textsOf (controlId);
    const auto& labels = timeRangeCategories (setting);
    const auto values = expandTimeRanges (setting);

    juce::PopupMenu menu;
    // k is not reset between categories, so an item's id is its place in the whole list plus one.
    // If the first category held 10 values, the second would start at id 11, stored as 10. The
    // values must come grouped in category order; an entry out of order would end the inner loop
    // and drop the rest from the menu.
    size_t k = 0;
    for (int c = 0; c < (int) labels.size(); ++c)
    {
        juce::PopupMenu sub;
        for (; k < values.size() && values[k].category == c; ++k)
            sub.addItem ((int) k + 1, k < texts.size() ? texts[k] : values[k].text, true, false);
        menu.addSubMenu (labels[(size_t) c], sub, true);
    }
    // Returns before the user has chosen; the result is handled in rangeMenuAnswered.
    MenuRunner::showAsync (*this, menu, atMouse(), [this, controlId] (int r) { rangeMenuAnswered (controlId, r); });
}

void BRIC_M7::rangeMenuAnswered (int controlId, int r)
{
    const auto& texts = *textsOf (controlId);
    // JUCE answers 0 when a menu is dismissed, which is why the item ids start at 1. Nothing is
    // stored or marked in that case.
    if (r < 1 || r > (int) texts.size())
    {
        showStored (controlId);
        return;
    }
    const auto i = r - 1;
    if (auto* button = getMenuButton (controlId); button != nullptr && button->getButtonText() != texts[(size_t) i])
        button->setButtonText (texts[(size_t) i]);
    setStoredParam (settingNameOf (controlId), i);
    // The three times count as part of the preset. The stored Factory Preset number is left as it
    // was, although the settings may now differ from that program.
    if (road != nullptr)
        road->markPreset();
}

void BRIC_M7::showAudioFormatMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < (int) std::size (BricText::audioFormats); ++i)
        menu.addItem (i + 1, BricText::audioFormats[i], true, false);
    MenuRunner::showAsync (*this, menu, atMouse(), [this] (int r) { audioFormatMenuAnswered (r); });
}

void BRIC_M7::audioFormatMenuAnswered (int r)
{
    if (r < 1 || r > (int) std::size (BricText::audioFormats))
    {
        showStored (audioFormatControl);
        return;
    }
    const auto i = r - 1;
    auto* button = getMenuButton (audioFormatControl);
    if (button != nullptr && button->getButtonText() != BricText::audioFormats[i])
        button->setButtonText (BricText::audioFormats[i]);
    setStoredParam (settingNameOf (audioFormatControl), i);
    // The audio format is marked as a system setting, unlike the times and programs, which mark
    // the preset.
    if (road != nullptr)
        road->markSystem();
}

void BRIC_M7::showFactoryPresetMenu()
{
    const auto& labels = presetCategory();
    const auto& programs = presetProgs();
    juce::PopupMenu menu;
    // Counts programs across the banks, because findFactoryPreset takes one running number. If the
    // first bank had 30 names, the second would begin at row 30, item id 31.
    int row = 0;
    for (size_t b = 0; b < labels.size() && b < programs.size(); ++b)
    {
        juce::PopupMenu sub;
        for (const auto& name : programs[b])
        {
            // A program whose settings the table lacks cannot be chosen: its block is not known.
            const auto* preset = findFactoryPreset (row);
            sub.addItem (row + 1, name, preset != nullptr && preset->hasSettings(), false);
            // Disabled programs use up a number too; skipping them would make later items load the
            // wrong program.
            ++row;
        }
        menu.addSubMenu (labels[b], sub, true);
    }
    MenuRunner::showAsync (*this, menu, atMouse(), [this] (int r) { factoryPresetMenuAnswered (r); });
}

void BRIC_M7::factoryPresetMenuAnswered (int r)
{
    const auto i = r - 1;
    // A dismissed menu gives 0, so the lookup is skipped and the caption is restored below, as it
    // is for a program without settings.
    const auto* preset = r >= 1 ? findFactoryPreset (i) : nullptr;
    if (preset == nullptr || ! preset->hasSettings())
    {
        showStored (factoryPresetControl);
        return;
    }

    juce::Logger::writeToLog (BricText::userSelectedPreset + juce::String (i));
    auto* button = getMenuButton (factoryPresetControl);
    if (button != nullptr && button->getButtonText() != preset->displayName)
        button->setButtonText (preset->displayName);

    // The eighteen settings as the program's block carries them, in the unit's loading order.
    static constexpr BricSetting order[] = {
        BricSetting::modulation,   BricSetting::diffusion,   BricSetting::density,      BricSetting::vlf,
        BricSetting::size,         BricSetting::rolloff,     BricSetting::earlyRolloff, BricSetting::earlySelect,
        BricSetting::erlyRvbMix,   BricSetting::delayLevel,  BricSetting::delayMod,     BricSetting::hfRtMult,
        BricSetting::hfRtXover,    BricSetting::lfRtMult,    BricSetting::lfRtXover,    BricSetting::preDelay,
        BricSetting::reverbTime,   BricSetting::delayTime,
    };
    // Kept in a local so that the data stays alive while the loop reads from it.
    const auto block = preset->block();
    for (auto setting : order)
    {
        const auto& info = BricBlockFormat::settingInfo (setting);
        // Reads one setting out of the block and stores it under the name the format gives. The
        // list leaves out Input Gain, Wet Mix, Dry Mix and Audio Format, so a new program does not
        // change those.
        setStoredParam (info.name, BricBlockFormat::readSetting (block.data(), info));
    }
    // The number is stored after the eighteen settings, so it does not name the new program while
    // the old values are still in place.
    setStoredParam (BricText::factoryPreset, i);
    juce::Logger::writeToLog (BricText::setNewPreset + juce::String (i));
    // One mark covers the whole program, since setStoredParam in this class makes no mark of its
    // own.
    if (road != nullptr)
        road->markPreset();
}

//==============================================================================
const ModelDeclaration ModelDeclarations::BRIC_M7 {
    "BRIC_M7",
    {},
    &::BRIC_M7::createParameters,
    &makeModelPanel<::BRIC_M7>,
    plate,
    &panelTable,
};
