/*
 * Defines the slot parameters once and uses them twice: for the table of ids and for the
 * parameters themselves. Both go through makeId, so a looked-up id equals the created one. The
 * words, slotParams and the fields of AudioParamIds are matched by position and must keep one
 * order.
 */
#include "params/PanelParams.h"

const char* const PanelParams::words[paramsPerSlot] = {
    "In/Out ", "Mix ", "Link ", "M/S ", "Gain Left ", "Gain Right ", "Gain Link ",
};

namespace
{
std::vector<PanelParams::AudioParamIds> buildIdTable()
{
    std::vector<PanelParams::AudioParamIds> table;
    table.reserve (PanelParams::numSlots);
    for (int slot = 0; slot < PanelParams::numSlots; ++slot)
    {
        const auto id = [slot] (int word) { return PanelParams::makeId (PanelParams::words[word], slot); };
        // Filled by position: swapping two words would put ids in the wrong fields without a
        // compile error.
        table.push_back ({ id (0), id (1), id (2), id (3), id (4), id (5), id (6) });
    }
    return table;
}

/** One row of the slot parameter table: the kind, the range and the default. */
struct SlotParam
{
    // Rows marked false are cast to int, so their numbers must be whole.
    bool isFloat;
    float minimum, maximum, defaultValue;
};

// In the order of PanelParams::words.
constexpr SlotParam slotParams[PanelParams::paramsPerSlot] = {
    { false, 0.0f, 1.0f, 1.0f },     // In/Out
    { true, 0.0f, 1.0f, 1.0f },      // Mix
    { false, 1.0f, 3.0f, 1.0f },     // Link: None, Absolute, Relative
    { false, 0.0f, 1.0f, 0.0f },     // M/S
    { true, -20.0f, 20.0f, 0.0f },   // Gain Left, dB
    { true, -20.0f, 20.0f, 0.0f },   // Gain Right, dB
    { false, 0.0f, 1.0f, 1.0f },     // Gain Link
};
} // namespace

// The words are constant-initialised and thus ready here, but static initialisers in other source
// files must not rely on this table.
const std::vector<PanelParams::AudioParamIds> PanelParams::audioParamIds = buildIdTable();

juce::String PanelParams::makeId (const juce::String& word, int slot)
{
    return (word + juce::String (slot)).replaceCharacter (' ', '_');
}

void PanelParams::createParameters (juce::AudioProcessorValueTreeState& treeState)
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        // Parameter i of a slot is created at slot * 7 + i: Gain Left of slot 3 is number 25. An
        // added word would shift all later slots.
        for (int i = 0; i < paramsPerSlot; ++i)
        {
            const auto& row = slotParams[i];
            const juce::String name = words[i] + juce::String (slot);
            const juce::String id = makeId (words[i], slot);

            std::unique_ptr<juce::RangedAudioParameter> param;
            if (row.isFloat)
                param = std::make_unique<juce::AudioParameterFloat> (id, name, row.minimum, row.maximum, row.defaultValue);
            else
                param = std::make_unique<juce::AudioParameterInt> (id, name, (int) row.minimum, (int) row.maximum,
                                                                    (int) row.defaultValue);
            treeState.createAndAddParameter (std::move (param));
        }
    }
}
