/*
 * Builds the table of factory programs once, from compiled-in rows, and hands out rows by index.
 * Each row starts with the bytes that need no settings; a row with its own settings then gets them
 * written and the block sealed. A second pass fills the rows that borrow another row's data bytes,
 * which is why it runs after all rows exist. Rows still without settings keep -1 in the open
 * positions and give an empty block.
 */
#include "equipment/reverb/BricFactoryPresets.h"

#include <algorithm>
#include <iterator>

namespace
{
using namespace BricBlockFormat;
using Settings = std::array<int, numPresetSettings>;

/** What the data file says about a row's settings. */
struct RowSettings
{
    enum Kind
    {
        known,
        unknown,
        copied  ///< the block carries the data bytes of sourceRow
    };

    Kind kind;
    Settings values;
    // Index into rowData, read only for a copied row; the other kinds carry -1.
    int sourceRow;
};

constexpr RowSettings notGiven { RowSettings::unknown, {}, -1 };
constexpr RowSettings given (Settings values) { return { RowSettings::known, values, -1 }; }
constexpr RowSettings sameDataAs (int row) { return { RowSettings::copied, {}, row }; }

struct RowData
{
    const char* displayName;
    const char* nameField;
    int category;
    RowSettings settings;
};

// The position of a row here is its index in the finished table, and sourceRow counts by it too,
// so inserting or moving a row shifts both.
const RowData rowData[] = {
#include "equipment/reverb/BricFactoryPresetRows.inc"
};

/** Data bytes 42, 43, 48 and 49 of every program, by category. */
struct CategoryBytes
{
    std::uint8_t byte42, byte43, byte48, byte49;
};

// Indexed by a row's category, so the order has to follow presetCategory().
constexpr CategoryBytes categoryBytes[] = {
    { 0, 2, 0, 4 },  { 0, 2, 0, 3 }, { 0, 2, 0, 0 }, { 1, 2, 0, 6 }, { 0, 2, 0, 11 }, { 2, 2, 0, 10 },
    { 0, 2, 0, 1 },  { 1, 2, 0, 7 }, { 0, 2, 0, 2 }, { 1, 2, 0, 8 }, { 0, 2, 0, 5 },  { 1, 2, 0, 9 },
};

constexpr int numCategories = (int) std::size (categoryBytes);

// Tells whether a data byte belongs to a preset setting, counting both bytes of a two-byte one:
// Size at 14 claims 14 and 15, Diffusion at 19 claims 19 alone. The first 18 rows of the setting
// map are the preset settings, so the system rows are not looked at.
bool isSettingByte (std::size_t dataByte)
{
    for (int i = 0; i < numPresetSettings; ++i)
    {
        const auto& info = settingMap()[(std::size_t) i];
        const auto first = (std::size_t) info.dataByte;
        if (dataByte == first || (info.twoBytes && dataByte == first + 1))
            return true;
    }
    return false;
}

/** The bytes every program has whatever its settings: header, name field, the constant and
    per-category data bytes, F7. Setting bytes and CRC bytes are -1. */
std::array<std::int16_t, presetBlockSize> knownWithoutSettings (const RowData& row)
{
    std::array<std::int16_t, presetBlockSize> bytes;
    // The elements are 16-bit so that -1 can mark an open byte without clashing with a value from
    // 0 to 255.
    bytes.fill (-1);

    bytes[0] = startOfExclusive;
    for (std::size_t i = 0; i < fixedHeader.size(); ++i)
        bytes[1 + i] = fixedHeader[i];
    bytes[6] = presetBlockType;
    bytes[7] = 0;

    const std::string name (row.nameField);
    // A short name is filled with blanks to 80 bytes and a longer one is cut there.
    for (std::size_t i = 0; i < nameFieldSize; ++i)
        bytes[nameFieldOffset + i] = i < name.size() ? (std::int16_t) (unsigned char) name[i] : (std::int16_t) ' ';

    const auto& cat = categoryBytes[std::clamp (row.category, 0, numCategories - 1)];
    // Zeroes only the data bytes no setting owns. The fixed and category bytes are written
    // afterwards, since this loop would otherwise clear them. It ends at data byte 63, so the four
    // CRC bytes stay -1.
    for (std::size_t d = 0; d < numDataBytes; ++d)
        if (! isSettingByte (d))
            bytes[presetDataOffset + d] = 0;
    bytes[presetDataOffset + 1] = 0x0B;
    bytes[presetDataOffset + 6] = 0x08;
    bytes[presetDataOffset + 42] = cat.byte42;
    bytes[presetDataOffset + 43] = cat.byte43;
    bytes[presetDataOffset + 48] = cat.byte48;
    bytes[presetDataOffset + 49] = cat.byte49;

    bytes[presetBlockSize - 1] = endOfExclusive;
    return bytes;
}

std::vector<std::uint8_t> toBlock (const std::array<std::int16_t, presetBlockSize>& known)
{
    std::vector<std::uint8_t> block (presetBlockSize);
    // Open bytes become 0 as placeholders; callers write the settings and CRC over them, or pass a
    // block with none left.
    for (std::size_t i = 0; i < presetBlockSize; ++i)
        block[i] = (std::uint8_t) std::max<std::int16_t> (known[i], 0);
    return block;
}

void complete (BricFactoryPreset& preset, const std::vector<std::uint8_t>& block)
{
    for (std::size_t i = 0; i < presetBlockSize; ++i)
        preset.knownBytes[i] = block[i];
}

std::vector<BricFactoryPreset> buildTable()
{
    std::vector<BricFactoryPreset> table;
    table.reserve (std::size (rowData));

    for (const auto& row : rowData)
    {
        BricFactoryPreset preset;
        preset.displayName = row.displayName;
        preset.nameField = row.nameField;
        preset.category = row.category;
        preset.knownBytes = knownWithoutSettings (row);

        // Rows of the other two kinds are stored with their open bytes, and the copied ones are
        // completed in the second pass.
        if (row.settings.kind == RowSettings::known)
        {
            auto block = toBlock (preset.knownBytes);
            for (int i = 0; i < numPresetSettings; ++i)
            {
                const auto& info = settingMap()[(std::size_t) i];
                jassert (row.settings.values[(std::size_t) i] >= 0 && row.settings.values[(std::size_t) i] <= info.maximum);
                writeSetting (block.data(), info, row.settings.values[(std::size_t) i]);
            }
            // Sealing comes after the last setting is written, because the CRC covers the values.
            sealBlock (block.data(), block.size());
            preset.settings = row.settings.values;
            complete (preset, block);
        }
        table.push_back (std::move (preset));
    }

    // A row that carries another row's data bytes takes them once that row is built.
    for (std::size_t r = 0; r < table.size(); ++r)
    {
        const auto& settings = rowData[r].settings;
        if (settings.kind != RowSettings::copied)
            continue;
        // The cast turns a negative sourceRow into a huge number, so one comparison rejects both
        // ends of the range.
        const auto* source = (std::size_t) settings.sourceRow < table.size() ? &table[(std::size_t) settings.sourceRow] : nullptr;
        // A source needs its settings by now: either a row with its own, or a copied row earlier
        // in the table. Otherwise this row stays without settings.
        if (source == nullptr || ! source->hasSettings())
            continue;

        auto block = toBlock (table[r].knownBytes);
        const auto sourceBlock = source->block();
        // Takes all 64 data bytes, so the four category bytes come from the source as well, while
        // the name field stays this row's own. The name is part of the CRC, so the source's CRC
        // can't be reused and the block is sealed again.
        std::copy_n (sourceBlock.begin() + (long) presetDataOffset, numDataBytes, block.begin() + (long) presetDataOffset);
        sealBlock (block.data(), block.size());
        table[r].settings = source->settings;
        complete (table[r], block);
    }
    return table;
}
} // namespace

std::vector<std::uint8_t> BricFactoryPreset::block() const
{
    // Without this check the open bytes would go out as zeros that look like real values.
    if (! hasSettings())
        return {};
    return toBlock (knownBytes);
}

const std::vector<BricFactoryPreset>& bricFactoryPresets()
{
    static const std::vector<BricFactoryPreset> table = buildTable();
    return table;
}

const BricFactoryPreset* findFactoryPreset (int row)
{
    const auto& table = bricFactoryPresets();
    // A row of -1 becomes 4294967295 as an unsigned number and fails the same test as an index
    // past the end.
    return (std::size_t) (unsigned int) row < table.size() ? &table[(std::size_t) row] : nullptr;
}
