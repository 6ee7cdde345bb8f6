#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "equipment/reverb/BricBlockFormat.h"

/** One factory program of the reverb unit, as the factory preset table holds it.

    Every row knows its display name (what the panel shows), the name field its preset block
    carries, its category, the block's header and F7, the data bytes that are the same in every
    program and the two pairs that depend on the category. The eighteen settings, and so the whole
    block and its CRC, are known only for some rows; a row without them offers the bytes it knows
    and never stands in zeros or guesses for the rest.

    The rows come from the data file BricFactoryPresetRows.inc, compiled in: when the missing
    settings are supplied, only that file changes. */
struct BricFactoryPreset
{
    juce::String displayName;
    juce::String nameField;  ///< without its blank padding
    int category = 0;        ///< index into presetCategory()

    /** The eighteen preset settings in the order of BricSetting (reverbTime to delayMod), or
        nothing when the table does not have them. */
    std::optional<std::array<int, BricBlockFormat::numPresetSettings>> settings;

    /** Every byte of the 157 that the table knows, -1 where a byte depends on settings it lacks. */
    std::array<std::int16_t, BricBlockFormat::presetBlockSize> knownBytes {};

    bool hasSettings() const noexcept { return settings.has_value(); }

    /** The whole preset block, CRC nibbles included, or an empty vector when the settings are not
        known. */
    std::vector<std::uint8_t> block() const;
};

/** The reverb unit's 236 factory programs in menu order: categories in the order of
    presetCategory(), programs in the order of presetProgs(). A row's index is the value the
    "Factory Preset" host parameter holds for it. Built on first use, never changed.
    [any] safe from any thread. */
const std::vector<BricFactoryPreset>& bricFactoryPresets();

/** The row, or nullptr for an index outside the table (compared as an unsigned number). */
const BricFactoryPreset* findFactoryPreset (int row);
