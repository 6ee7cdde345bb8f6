/*
 * Reads and writes the reverb's settings as host parameters and copies them into the two program
 * blocks. Each access turns a setting name into an id with idOf() and looks it up in the store, so
 * no value is cached here. The build functions only fill a block and set its flag; sending happens
 * in BricProgramBlocks::tick().
 */
#include "equipment/reverb/BricStoredSettings.h"

#include "equipment/reverb/BricFactoryPresets.h"
#include "equipment/reverb/BricTexts.h"

namespace BricStoredSettings
{
namespace Fmt = BricBlockFormat;

juce::String idOf (const juce::String& settingName)
{
    // The prefix's own blank is replaced too: "Reverb Time" gives "BRIC_M7_1:_Reverb_Time".
    return (juce::String (BricText::storedPrefix) + settingName).replaceCharacter (' ', '_');
}

juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState& store, const juce::String& settingName)
{
    return store.getParameter (idOf (settingName));
}

int get (juce::AudioProcessorValueTreeState& store, const juce::String& settingName)
{
    auto* p = find (store, settingName);
    // Rounding absorbs the float error of the 0 to 1 conversion; truncating could turn 29.9999
    // into 29.
    return p != nullptr ? juce::roundToInt (p->convertFrom0to1 (p->getValue())) : 0;
}

int get (juce::AudioProcessorValueTreeState& store, BricSetting setting)
{
    return get (store, Fmt::settingInfo (setting).name);
}

void set (juce::AudioProcessorValueTreeState& store, const juce::String& settingName, int value)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* p = find (store, settingName);
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    const auto legal = juce::jlimit (range.start, range.end, (float) value);
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (legal));
    p->endChangeGesture();
}

void set (juce::AudioProcessorValueTreeState& store, BricSetting setting, int value)
{
    set (store, Fmt::settingInfo (setting).name, value);
}

void buildSystemBlock (BricProgramBlocks& blocks, juce::AudioProcessorValueTreeState& store)
{
    for (auto s : { BricSetting::wetMix, BricSetting::dryMix, BricSetting::audioFormat })
        blocks.write (s, get (store, s));
}

void buildPresetBlock (BricProgramBlocks& blocks, juce::AudioProcessorValueTreeState& store)
{
    if (const auto* row = findFactoryPreset (get (store, BricText::factoryPreset)))
    {
        auto block = blocks.getPresetBlock();
        // A negative entry marks an unknown byte, for which the block keeps what it already holds.
        for (size_t i = 0; i < block.size(); ++i)
            if (row->knownBytes[i] >= 0)
                block[i] = (std::uint8_t) row->knownBytes[i];
        blocks.loadPresetBlock (block.data(), block.size());
    }
    // Comes after the factory bytes so that the stored settings win. The cast needs the preset
    // settings to be numbered from 0 without gaps.
    for (int i = 0; i < Fmt::numPresetSettings; ++i)
    {
        const auto setting = (BricSetting) i;
        blocks.write (setting, get (store, setting));
    }
}
} // namespace BricStoredSettings
