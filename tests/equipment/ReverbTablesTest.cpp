// The reverb unit's constant tables: value display lists and device values, time ranges and their
// expansion, the factory program menu texts, the factory program table, the block format's CRC and
// setting map. Figures are the unit's own; cross-checks against the host parameters catch a list
// and a range that disagree.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "equipment/reverb/BricBlockFormat.h"
#include "equipment/reverb/BricFactoryPresets.h"
#include "equipment/reverb/BricPresetNames.h"
#include "equipment/reverb/BricTimeRanges.h"
#include "equipment/reverb/BricValueTexts.h"
#include "helpers/EquipmentTestProcessor.h"

using tessivar::test::EquipmentTestProcessor;
namespace F = BricBlockFormat;

namespace
{
// The parameter belongs to the processor's store, so the pointer is good just as long as the
// processor lives. A setting name without a parameter gives null, which makes a misspelt name show
// up in the tests that assert on it.
juce::RangedAudioParameter* hostParameter (EquipmentTestProcessor& p, const juce::String& setting)
{
    return p.getStore().getParameter (ParameterRegistry::makeParameterId ("BRIC_M7_1: " + setting));
}

// The default is kept as a fraction from 0 to 1. Converting it back can land slightly beside a
// whole number, so it is rounded rather than cut off.
int hostDefault (juce::RangedAudioParameter* param)
{
    return juce::roundToInt (param->convertFrom0to1 (param->getDefaultValue()));
}

// The end of the range is the largest value itself. A list with a row for each value from 0
// therefore has one row more than this.
int hostMaximum (juce::RangedAudioParameter* param)
{
    return juce::roundToInt (param->getNormalisableRange().end);
}

// Writes one hex digit per byte, as the blocks keep one nibble in each data byte. A byte above 15
// would print two digits, make the text longer and fail the comparison. The caller must keep from
// + count within the block.
std::string nibbles (const std::vector<std::uint8_t>& block, std::size_t from, std::size_t count)
{
    std::string out;
    for (std::size_t i = from; i < from + count; ++i)
    {
        char digit[4];
        std::snprintf (digit, sizeof digit, "%x", (unsigned) block[i]);
        out += digit;
    }
    return out;
}

// Accepts ASCII from the blank, 0x20, to the tilde, 0x7E; the control character 0x7F is outside.
bool isPrintable (juce::juce_wchar c)
{
    return c >= 0x20 && c < 0x7F;
}
} // namespace

//==============================================================================
TEST (ReverbTablesTest, DisplayListsHaveTheUnitsTexts)
{
    struct Case
    {
        const char* name;
        // Held by reference, so the size and row checks below look at the table itself and not at
        // a copy.
        const BricTextList& list;
        const char* setting;  // host parameter whose range the list must cover exactly
        std::size_t rows;
        // Picked rows, not the full list: the ends, and places where the step or the spelling
        // changes.
        std::vector<std::pair<int, const char*>> texts;
    };
    // Spacing is part of the expected text. VLF has "-14dB" without a blank between "-15 dB" and
    // "-13 dB", and the Size numbers are padded to five characters, so tidying the lists would
    // fail here. Rolloff rows 8 and 9 mark a change of step, from 40 Hz to 80 Hz.
    const Case cases[] = {
        { "modulation", modulationValueToText(), "Modulation", 12, { { 0, "Off" }, { 1, "Low" }, { 2, "1" }, { 11, "High" } } },
        { "diffusion", diffusionValueToText(), "Diffusion", 11, { { 0, "Low" }, { 10, "High" } } },
        { "density", densityValueToText(), "Density", 11, { { 0, "Low" }, { 10, "High" } } },
        { "vlf", vlfValueToText(), "VLF", 21, { { 0, "-20 dB" }, { 5, "-15 dB" }, { 6, "-14dB" }, { 7, "-13 dB" }, { 20, "0 dB" } } },
        { "size", sizeValueToText(), "Size", 31, { { 0, "Small" }, { 1, "  1  " }, { 29, " 29  " }, { 30, "Large" } } },
        { "rolloff", rolloffValueToText(), "Rolloff", 71,
          { { 0, "80Hz" }, { 8, "400Hz" }, { 9, "480Hz" }, { 13, "800Hz" }, { 14, "1000Hz" }, { 19, "2000Hz" },
            { 20, "2400Hz" }, { 69, "22000Hz" }, { 70, "Full" } } },
        { "early rolloff", rolloffValueToText(), "Early Rolloff", 71, { { 0, "80Hz" }, { 70, "Full" } } },
        { "early select", earlySelectValueToText(), "Early Select", 32, { { 0, "  0  " }, { 9, "  9  " }, { 31, " 31  " } } },
        { "early/reverb mix", earlyReverbMixValueToText(), "Erly Rvb Mix", 41,
          { { 0, "0 <> 20" }, { 20, "20 <> 20" }, { 21, "20 <> 19" }, { 40, "20 <> 0" } } },
        { "delay level", delayLevelValueToText(), "Delay Level", 16, { { 0, "Off" }, { 1, "-20dB" }, { 15, "-6dB" } } },
        { "delay mod", delayModValueToText(), "Delay Mod", 12, { { 0, "Off" }, { 11, "High" } } },
        { "lf rt mult", lfRtMultValueToText(), "LF RT Mult", 57,
          { { 0, "0.20 X" }, { 1, "0.25 X" }, { 36, "2.00 X" }, { 37, "2.10 X" }, { 56, "4.00 X" } } },
        { "lf rt xover", lfRtXoverValueToText(), "LF RT Xover", 27, { { 0, "80Hz" }, { 26, "4800Hz" } } },
        { "hf rt mult", hfRtMultValueToText(), "HF RT Mult", 17, { { 0, "0.20 X" }, { 16, "1.00 X" } } },
        { "hf rt xover", hfRtXoverValueToText(), "HF RT Xover", 37,
          { { 0, "200Hz" }, { 5, "400Hz" }, { 10, "800Hz" }, { 11, "1000Hz" }, { 12, "1200Hz" }, { 13, "1400Hz" },
            { 21, "4000Hz" }, { 22, "4800Hz" }, { 36, "16000Hz" } } },
    };

    EquipmentTestProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.list.size(), c.rows);
        auto* param = hostParameter (processor, c.setting);
        ASSERT_NE (param, nullptr);
        // The host value is used as a row index from 0, so a range ending at 30 needs 31 rows. A
        // shorter list would leave the top values without text.
        EXPECT_EQ ((int) c.list.size(), hostMaximum (param) + 1) << "one row per value of the host parameter";
        // at() throws for a missing row, so a list that is too short fails the test instead of
        // reading past its end.
        for (const auto& [row, text] : c.texts)
            EXPECT_EQ (c.list.at ((std::size_t) row), juce::String (text)) << "row " << row;
        // Emptiness is tested separately, since an empty text contains no forbidden character and
        // would pass the second condition.
        for (const auto& text : c.list)
            EXPECT_TRUE (text.isNotEmpty() && text.containsOnly (" -.<>0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    }

    // Lists with equal contents are kept as lists of their own.
    EXPECT_EQ (delayModValueToText(), modulationValueToText());
    EXPECT_EQ (densityValueToText(), diffusionValueToText());
    // The first 27 rolloff rows run from 80Hz to 4800Hz, which is the whole crossover list. A
    // change to the low rolloff rows has to be made in both lists.
    EXPECT_EQ (lfRtXoverValueToText(), BricTextList (rolloffValueToText().begin(), rolloffValueToText().begin() + 27));
    // The first 17 low-frequency rows end at "1.00 X", where the high-frequency list stops.
    EXPECT_EQ (hfRtMultValueToText(), BricTextList (lfRtMultValueToText().begin(), lfRtMultValueToText().begin() + 17));
    // Compares addresses: two lists with the same texts must still be two objects.
    EXPECT_NE (&delayModValueToText(), &modulationValueToText());
}

TEST (ReverbTablesTest, WetDryListPairsEachLevelWithItsDeviceValue)
{
    const auto& list = wetDryMixValueToText();
    // An assertion, because the rows up to 67 are indexed directly below.
    ASSERT_EQ (list.size(), 68u);

    // The rows around 55 show where the step changes from 1 dB to 0.5 dB: device values go 107,
    // 109, then 110. "-2.5dB" and "-1.0dB" are stored without a blank, and the text must match
    // exactly.
    const struct
    {
        int row;
        const char* text;
        int device;
    } telling[] = { { 0, "Off", 0 },        { 1, "-60.0 dB", 1 },  { 2, "-59.0 dB", 3 },  { 54, "-7.0 dB", 107 },
                    { 55, "-6.0 dB", 109 }, { 56, "-5.5 dB", 110 }, { 61, "-3.0 dB", 115 }, { 62, "-2.5dB", 116 },
                    { 65, "-1.0dB", 119 },  { 66, "-0.5 dB", 120 }, { 67, "Full", 121 } };
    for (const auto& t : telling)
    {
        SCOPED_TRACE (t.row);
        EXPECT_EQ (list[(std::size_t) t.row].text, juce::String (t.text));
        EXPECT_EQ (list[(std::size_t) t.row].deviceValue, t.device);
        // The lookup function and the list's own field must give the same number for a row.
        EXPECT_EQ (wetDryDeviceValue (t.row), t.device);
    }

    // Every level's device value is 2 * (level + 60) + 1, "Full" standing for 0 dB; they rise strictly.
    for (std::size_t row = 1; row < list.size(); ++row)
    {
        SCOPED_TRACE (row);
        // The text is cut before "dB" and trimmed, so both spellings, with and without a blank,
        // can be read as numbers. The loop starts at row 1 because "Off" names no level.
        const auto level = row == 67 ? 0.0 : list[row].text.upToFirstOccurrenceOf ("dB", false, false).trim().getDoubleValue();
        // Worked through for row 2: 2 * (-59 + 60) + 1 = 3. For row 66, 2 * (-0.5 + 60) + 1 = 120.
        EXPECT_EQ (list[row].deviceValue, juce::roundToInt (2 * (level + 60) + 1));
        // Strictly rising values mean that no two rows share a device value.
        EXPECT_GT (list[row].deviceValue, list[row - 1].deviceValue);
    }

    // An index without a row is carried as itself.
    for (int index : { 68, 100, -1 })
        EXPECT_EQ (wetDryDeviceValue (index), index);

    EquipmentTestProcessor processor;
    // These setting names are passed with their four trailing blanks.
    for (const char* setting : { "Wet Mix    ", "Dry Mix    " })
        EXPECT_EQ (hostMaximum (hostParameter (processor, setting)) + 1, (int) list.size()) << setting;
}

//==============================================================================
TEST (ReverbTablesTest, TimeRangesExpandToTheUnitsValues)
{
    struct Case
    {
        const char* name;
        BricTimeSetting setting;
        const char* hostSetting;
        // The number of values in each category, in order. The counts add up to the whole range:
        // for pre delay 20 + 15 + 13 + 12 + 13 + 13 = 86, indices 0 to 85.
        std::vector<int> perCategory;
        // Keyed by the overall index across categories, not by the position within one.
        std::vector<std::pair<int, const char*>> texts;
    };
    const Case cases[] = {
        { "pre delay", BricTimeSetting::preDelay, "Pre Delay", { 20, 15, 13, 12, 13, 13 },
          { { 0, "  0 mSec" }, { 1, "  2 mSec" }, { 19, " 38 mSec" }, { 20, " 40 mSec" }, { 35, "100 mSec" }, { 85, "500 mSec" } } },
        { "reverb time", BricTimeSetting::reverbTime, "Reverb Time", { 16, 20, 20, 10, 10, 10, 10, 10, 10, 10, 11 },
          { { 0, "0.20 Sec " }, { 15, "0.95 Sec " }, { 16, "1.00 Sec " }, { 105, "9.80 Sec " }, { 106, "10.00 Sec " },
            { 131, "25.00 Sec " }, { 136, "30.00 Sec " } } },
        { "delay time", BricTimeSetting::delayTime, "Delay Time", { 13, 12, 13, 12, 13, 12, 13, 12, 13 },
          { { 0, "100 mSec" }, { 13, "204 mSec" }, { 24, "292 mSec" }, { 85, "780 mSec" }, { 112, "996 mSec" } } },
    };

    EquipmentTestProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One flat list in which each value knows its category and its place there. The index in
        // this list is the host parameter's value.
        const auto values = expandTimeRanges (c.setting);
        EXPECT_EQ (timeRangeCategories (c.setting).size(), c.perCategory.size());

        std::vector<int> counts (c.perCategory.size(), 0);
        for (std::size_t k = 0; k < values.size(); ++k)
        {
            // Guards the counter access on the next line. A negative category turns into a huge
            // number through the cast and fails here too.
            ASSERT_LT ((std::size_t) values[k].category, counts.size());
            // The counter holds how many values of this category came before, which is the
            // position expected now. Pre delay index 20 is the first value of category 1, so its
            // position is 0.
            EXPECT_EQ (values[k].positionInCategory, counts[(std::size_t) values[k].category]++) << "index " << k;
            if (k > 0)
            {
                // Categories may not step back, so each one forms a single unbroken run of
                // indices.
                EXPECT_GE (values[k].category, values[k - 1].category);
            }
        }
        EXPECT_EQ (counts, c.perCategory);
        EXPECT_EQ ((int) values.size(), hostMaximum (hostParameter (processor, c.hostSetting)) + 1);

        for (const auto& [k, text] : c.texts)
            EXPECT_EQ (values.at ((std::size_t) k).text, juce::String (text)) << "index " << k;

        // A set drops repeats, so equal sizes prove that no text occurs twice, for instance at the
        // border between two categories.
        std::set<juce::String> distinct;
        for (const auto& v : values)
            distinct.insert (v.text);
        EXPECT_EQ (distinct.size(), values.size()) << "every value is offered once";
    }

    // Every text shows the nominal value of its overall index.
    const auto nominal = [] (const char* format, double v) {
        char text[32];
        std::snprintf (text, sizeof text, format, v);
        return juce::String (text);
    };
    const auto pre = expandTimeRanges (BricTimeSetting::preDelay);
    // Three steps: 2 ms up to 38, 4 ms from 40 to 96, then 8 ms from 100. The last index gives 100
    // + 8 * 50 = 500.
    for (int k = 0; k < 86; ++k)
        EXPECT_EQ (pre[(std::size_t) k].text, nominal ("%3.0f mSec", k < 20 ? 2 * k : k < 35 ? 40 + 4 * (k - 20) : 100 + 8 * (k - 35)));
    const auto reverb = expandTimeRanges (BricTimeSetting::reverbTime);
    for (int k = 0; k < 137; ++k)
    {
        // The step grows at 3, 6, 10 and 20 seconds. Index 131 falls in the last piece: 20 + (131
        // - 126) = 25 seconds.
        const double v = k < 56 ? 0.20 + 0.05 * k : k < 86 ? 3.0 + 0.1 * (k - 56) : k < 106 ? 6.0 + 0.2 * (k - 86)
                       : k < 126 ? 10.0 + 0.5 * (k - 106) : 20.0 + (k - 126);
        EXPECT_EQ (reverb[(std::size_t) k].text, nominal ("%1.2f Sec ", v + 1e-9)) << "index " << k;
    }
    const auto delay = expandTimeRanges (BricTimeSetting::delayTime);
    // A single step of 8 ms throughout, ending at 100 + 8 * 112 = 996.
    for (int k = 0; k < 113; ++k)
        EXPECT_EQ (delay[(std::size_t) k].text, nominal ("%3.0f mSec", 100 + 8 * k));

    // Index 12 is 196 ms and index 13 is 204 ms, so 200 is not a value of the list. The label is
    // fixed text and cannot be derived from the first value of its category.
    EXPECT_EQ (delayTimeRangeCategory()[1], "200ms - 292ms") << "labels name 200 ms; the values begin at 204";
    EXPECT_EQ (preDelayRangeCategory()[2], "100ms - 196ms");
    EXPECT_EQ (reverbTimeRangeCategory()[0], "0.2sec - 0.95sec");
}

//==============================================================================
TEST (ReverbTablesTest, MenuTablesHoldTwelveCategoriesOfPaddedNames)
{
    const auto& labels = presetCategory();
    const char* texts[] = { "Ambience", "Chambers", "Halls", "Halls 2", "Interior", "NonLin",
                            "Plates", "Plates 2", "Rooms", "Rooms 2", "Spaces", "Spaces 2" };
    // Must hold before the loop, which reads the twelve expected texts by the same index.
    ASSERT_EQ (labels.size(), 12u);
    for (std::size_t b = 0; b < labels.size(); ++b)
    {
        // Shorter names are filled with blanks to 8 characters, so "Halls" carries three; the next
        // check trims them off.
        EXPECT_EQ (labels[b].length(), 8);
        EXPECT_EQ (labels[b].trimEnd(), juce::String (texts[b]));
    }

    const auto& progs = presetProgs();
    // The sizes add up to 236. Running sums give the first row of a category in the factory table:
    // 15 + 22 + 32 = 69 is where "Halls 2" begins.
    const std::vector<std::size_t> sizes { 15, 22, 32, 14, 14, 4, 24, 14, 36, 22, 19, 20 };
    ASSERT_EQ (progs.size(), sizes.size());
    // The lists joined in category order, which makes an index here the row number of the factory
    // table.
    std::vector<juce::String> flat;
    for (std::size_t b = 0; b < progs.size(); ++b)
    {
        SCOPED_TRACE (texts[b]);
        EXPECT_EQ (progs[b].size(), sizes[b]);
        // Created anew for each category, because a name may return in another one: "Large & Dark"
        // stands at rows 3, 18 and 43.
        std::set<juce::String> inList;
        for (const auto& name : progs[b])
        {
            EXPECT_EQ (name.length(), 15) << name;
            const auto text = name.trimEnd();
            // At most 14 characters of text in a field of 15 leaves at least one trailing blank.
            EXPECT_TRUE (text.length() >= 5 && text.length() <= 14 && ! text.startsWith (" ")) << name;
            for (auto c : text)
                EXPECT_TRUE (isPrintable (c)) << name;
            EXPECT_TRUE (inList.insert (name).second) << "repeated " << name;
            flat.push_back (name);
        }
    }
    ASSERT_EQ (flat.size(), 236u);
    // The two blanks inside the name are part of it.
    EXPECT_EQ (flat[13], "Bass  XXL      ");
    for (std::size_t row : { 3u, 18u, 43u })
        EXPECT_EQ (flat[row], "Large & Dark   ") << row;
    EXPECT_EQ (flat[115], "CD Plate B     ");
    EXPECT_EQ (flat[159], "Large Q room   ");
    // The first letter is a lower-case L. The display name keeps that spelling, while the name
    // field of the same row has "Ice House", so the two must not be aligned.
    EXPECT_EQ (flat[231], "lce House      ");
    EXPECT_EQ (flat[235], "Brick Chamber  ");
}

//==============================================================================
TEST (ReverbTablesTest, FactoryTableFollowsTheMenuWithItsOwnDisplayNames)
{
    const auto& table = bricFactoryPresets();
    ASSERT_EQ (table.size(), 236u);
    // The result points into the table itself, not to a copy. An index outside 0 to 235 gives
    // null.
    EXPECT_EQ (findFactoryPreset (235), &table[235]);
    EXPECT_EQ (findFactoryPreset (236), nullptr);
    EXPECT_EQ (findFactoryPreset (-1), nullptr);

    // Display names exactly as stored, the odd ones among them.
    const std::pair<int, const char*> stored[] = {
        { 0, "Ambience: Large Ambience " },  { 3, "Ambience: Large & Dark   " },  { 13, "Ambience: Bass  XXL " },
        { 43, "Halls: Large & Dark" },       { 87, "Interior: Small Tunnel" },     { 115, "Plates: CD plate B " },
        { 116, "Plates: Large Plate " },     { 168, "Room: Back Room " },           { 179, "Rooms: Lg Wood Room  " },
        { 184, "Rooms2: Tiled Room " },      { 194, "Rooms2: Vocal Chamber " },     { 212, "Spaces: Europa " },
        { 231, "Spaces 2: lce House " },     { 232, "Spaces 2: lce Beads " },       { 235, "Spaces 2: Brick Chamber " },
    };
    for (const auto& [row, name] : stored)
        EXPECT_EQ (table[(std::size_t) row].displayName, juce::String (name)) << row;

    // Every display name is the category's label, ": ", the menu's name and its own trailing blanks.
    const std::map<int, int> trailing { { 43, 0 }, { 87, 0 }, { 4, 2 }, { 41, 2 }, { 70, 2 }, { 82, 2 }, { 179, 2 },
                                        { 3, 3 },  { 5, 3 },  { 7, 3 }, { 36, 3 } };
    // Rows whose display name does not use the menu's category label: "Room" without its s, and
    // "Rooms2" without the blank.
    const std::map<int, const char*> prefix { { 168, "Room" }, { 179, "Rooms" }, { 184, "Rooms2" }, { 194, "Rooms2" } };
    // Rows whose name inside the block differs from the menu's spelling. The other rows use the
    // menu name with its padding removed.
    const std::map<int, const char*> nameFields { { 115, "CD Plate B" }, { 159, "Large Q Room" }, { 203, "Bath House" },
                                                  { 231, "Ice House" },  { 232, "Ice Beads" } };
    // Spans the whole table, unlike the check on menu names: the category in front must make
    // repeated names distinct.
    std::set<juce::String> displayNames;
    int row = 0;
    // Walks the menu in order while row counts along, so a name inserted in the menu without a
    // matching table row shifts the comparisons after it.
    for (std::size_t b = 0; b < presetProgs().size(); ++b)
    {
        for (const auto& menuName : presetProgs()[b])
        {
            SCOPED_TRACE (row);
            const auto& preset = table[(std::size_t) row];
            EXPECT_EQ (preset.category, (int) b);

            // Row 115 is the one place where the display name changes the program's own spelling,
            // with a small p.
            const auto program = row == 115 ? juce::String ("CD plate B") : menuName.trimEnd();
            const auto label = prefix.count (row) ? juce::String (prefix.at (row)) : presetCategory()[b].trimEnd();
            // One trailing blank is the rule, and the map lists the exceptions, including rows 43
            // and 87 with none.
            const auto blanks = trailing.count (row) ? trailing.at (row) : 1;
            EXPECT_EQ (preset.displayName, label + ": " + program + juce::String::repeatedString (" ", blanks));
            EXPECT_TRUE (displayNames.insert (preset.displayName).second);

            EXPECT_EQ (preset.nameField, nameFields.count (row) ? juce::String (nameFields.at (row)) : menuName.trimEnd());
            ++row;
        }
    }
}

TEST (ReverbTablesTest, FactoryRowsCarryTheirKnownBytes)
{
    const auto& table = bricFactoryPresets();
    // Expected data bytes 42, 43, 48 and 49, in that order, one line per category. For category 5
    // they are 2, 2, 0 and 10.
    const std::uint8_t perCategory[12][4] = { { 0, 2, 0, 4 }, { 0, 2, 0, 3 }, { 0, 2, 0, 0 },  { 1, 2, 0, 6 },
                                              { 0, 2, 0, 11 }, { 2, 2, 0, 10 }, { 0, 2, 0, 1 }, { 1, 2, 0, 7 },
                                              { 0, 2, 0, 2 }, { 1, 2, 0, 8 }, { 0, 2, 0, 5 },  { 1, 2, 0, 9 } };
    // The data bytes that belong to settings. The rest have fixed values that are checked even in
    // rows whose settings are absent.
    const std::set<std::size_t> settingBytes { 12, 13, 14, 15, 16, 17, 19, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                               33, 34, 35, 36, 37, 38, 39, 40, 41, 45, 46, 47, 51 };
    // Differs from the system block's header in byte 6, which is 01 here and 02 there.
    const std::uint8_t header[] = { 0xF0, 0x00, 0x62, 0x63, 0x70, 0x08, 0x01, 0x00 };

    for (std::size_t r = 0; r < table.size(); ++r)
    {
        SCOPED_TRACE (r);
        const auto& preset = table[r];
        // Wider than a byte so that -1 can stand for a value that is not known.
        const auto& known = preset.knownBytes;
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ (known[i], header[i]);
        EXPECT_EQ (known[156], 0xF7);

        const auto name = preset.nameField.toStdString();
        // A longer name would run into the data bytes at offset 88.
        ASSERT_LE (name.size(), 80u);
        for (std::size_t i = 0; i < 80; ++i)
        {
            // The cast to unsigned char comes first so that a character above 0x7F could not turn
            // negative and be taken for an unknown byte.
            EXPECT_EQ (known[8 + i], i < name.size() ? (std::int16_t) (unsigned char) name[i] : 0x20);
            EXPECT_TRUE (isPrintable ((juce::juce_wchar) known[8 + i]));
        }

        for (std::size_t d = 0; d < 64; ++d)
        {
            const auto byte = known[88 + d];
            if (settingBytes.count (d))
            {
                // Both directions are checked: a row with settings has no unknown setting byte,
                // and a row without them has no known one.
                EXPECT_EQ (byte >= 0, preset.hasSettings()) << "data byte " << d;
                // One nibble per byte. An unknown -1 passes this line as well.
                EXPECT_LE (byte, 15) << "data byte " << d;
                continue;
            }
            // Zero unless one of the lines below names the byte: 1 and 6 are the same in all rows,
            // while the other four depend on the category.
            std::int16_t expected = 0;
            if (d == 1) expected = 11;
            if (d == 6) expected = 8;
            if (d == 42) expected = perCategory[preset.category][0];
            if (d == 43) expected = perCategory[preset.category][1];
            if (d == 48) expected = perCategory[preset.category][2];
            if (d == 49) expected = perCategory[preset.category][3];
            EXPECT_EQ (byte, expected) << "data byte " << d;
        }

        if (preset.hasSettings())
        {
            const auto block = preset.block();
            ASSERT_EQ (block.size(), 157u);
            EXPECT_EQ (F::storedCrc (block.data(), block.size()), F::blockCrc (block.data(), block.size()));
            for (int s = 0; s < F::numPresetSettings; ++s)
            {
                const auto& info = F::settingMap()[(std::size_t) s];
                const auto value = (*preset.settings)[(std::size_t) s];
                // Reads the value back through the setting map, so the row's list of settings and
                // its raw bytes cannot drift apart.
                EXPECT_EQ (F::readSetting (block.data(), info), value) << info.name;
                EXPECT_TRUE (value >= 0 && value <= info.maximum) << info.name;
            }
        }
        else
        {
            EXPECT_TRUE (preset.block().empty()) << "no block is made up for a row without settings";
            // The CRC covers the data, so it cannot be known while setting bytes are missing.
            for (std::size_t i = 152; i < 156; ++i)
                EXPECT_EQ (known[i], -1);
        }
    }
}

TEST (ReverbTablesTest, GivenFactoryRowsAreByteExact)
{
    struct Case
    {
        int row;
        const char* nameField;
        std::string dataNibbles;  // the 64 data bytes, one hex digit each
        std::uint16_t crc;
        // In the order of the setting map, so the first entry is reverb time and the second is
        // size.
        std::vector<int> settings;
    };
    // In row 212 the digits at data bytes 12 to 15 are 8, 3, 1, e. They give reverb time 0x83 =
    // 131 and size 0x1E = 30, the first two settings of that case.
    const Case cases[] = {
        { 0, "Large Ambience", "0b00008000000c0f050303001d0d140e0d0a1e280c0200000400000000000000", 0x0816,
          { 12, 15, 5, 3, 3, 0, 29, 13, 20, 14, 13, 10, 30, 40, 12, 0, 0, 0 } },
        { 69, "Large Hall", "0b00008000002b190c080408170b14140c070816151200000600000000000000", 0xFD16,
          { 43, 25, 12, 8, 4, 8, 23, 11, 20, 20, 12, 7, 8, 22, 21, 0, 0, 0 } },
        { 97, "Nonlin A", "0b00008000000007000000001d0000000000001d002200000a00000000000000", 0xC4DF,
          { 0, 7, 0, 0, 0, 0, 29, 0, 0, 0, 0, 0, 0, 29, 0, 0, 0, 0 } },
        { 212, "Europa", "0b0000800000831e0004060b1b001726000e0801130200000500000000000000", 0xDAC5,
          { 131, 30, 0, 4, 6, 11, 27, 0, 23, 38, 0, 14, 8, 1, 19, 0, 0, 0 } },
        { 234, "Waving Bloom", "0b0000800000541e34000001120010100400191e1f120f550900000000000000", 0x6ACE,
          { 84, 30, 52, 0, 0, 1, 18, 0, 16, 16, 4, 0, 25, 30, 31, 15, 85, 0 } },
    };

    // Collects the rows listed above. The loop at the end demands that exactly these have
    // settings, so filling in another factory row needs a case here too.
    std::set<int> givenRows;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        givenRows.insert (c.row);
        const auto& preset = bricFactoryPresets()[(std::size_t) c.row];
        // Stops before the settings are dereferenced below, which a row without them would not
        // allow.
        ASSERT_TRUE (preset.hasSettings());
        const auto block = preset.block();
        ASSERT_EQ (block.size(), 157u);

        EXPECT_EQ (juce::String ((const char*) block.data() + 8, 80),
                   juce::String (c.nameField).paddedRight (' ', 80));
        EXPECT_EQ (nibbles (block, 88, 64), c.dataNibbles);
        // Calculated again from the block's bytes, while the check after it looks at the four
        // stored nibbles.
        EXPECT_EQ (F::blockCrc (block.data(), block.size()), c.crc);
        char crcNibbles[8];
        // The format keeps leading zeros, so 0x0816 gives four digits to set against the four
        // stored bytes.
        std::snprintf (crcNibbles, sizeof crcNibbles, "%04x", (unsigned) c.crc);
        EXPECT_EQ (nibbles (block, 152, 4), std::string (crcNibbles)) << "stored high nibble first";
        EXPECT_EQ (std::vector<int> (preset.settings->begin(), preset.settings->end()), c.settings);
    }

    // The other rows, 116 with them, have no settings of their own yet.
    for (std::size_t r = 0; r < bricFactoryPresets().size(); ++r)
        EXPECT_EQ (bricFactoryPresets()[r].hasSettings(), givenRows.count ((int) r) == 1) << r;
}

TEST (ReverbTablesTest, FactoryRowZeroHoldsTheHostParameterDefaults)
{
    EquipmentTestProcessor processor;
    const auto& row0 = bricFactoryPresets()[0];
    ASSERT_TRUE (row0.hasSettings());
    for (int s = 0; s < F::numPresetSettings; ++s)
    {
        const auto& info = F::settingMap()[(std::size_t) s];
        auto* param = hostParameter (processor, info.name);
        ASSERT_NE (param, nullptr) << info.name;
        // Ties two separately kept sets of numbers together: changing a host default without row
        // 0, or the reverse, fails here.
        EXPECT_EQ ((*row0.settings)[(std::size_t) s], hostDefault (param)) << info.name;
    }
    const auto block = row0.block();
    // 14 characters of name and 66 blanks fill the 80-byte field.
    EXPECT_EQ (juce::String ((const char*) block.data() + 8, 80), "Large Ambience" + juce::String::repeatedString (" ", 66));
}

//==============================================================================
TEST (ReverbTablesTest, Crc16ArcMatchesKnownVectors)
{
    // The usual check input for CRC algorithms, for which this variant gives 0xBB3D.
    const std::string check = "123456789";
    EXPECT_EQ (F::crc16Arc ((const std::uint8_t*) check.data(), check.size()), 0xBB3D);
    // With length 0 the null pointer must not be read, and the result is the starting value 0.
    EXPECT_EQ (F::crc16Arc (nullptr, 0), 0);
    const std::uint8_t one[] = { 0x01 };
    EXPECT_EQ (F::crc16Arc (one, 1), 0xC0C1);

    // The template stores 00 00 00 00; its data's CRC is 0x3411, stored as 03 04 01 01 once sealed.
    auto block = F::bricSystemDefault();
    ASSERT_EQ (block.size(), 77u);
    EXPECT_EQ (nibbles (block, 72, 4), "0000");
    EXPECT_EQ (F::blockCrc (block.data(), block.size()), 0x3411);
    // Seals in place. The block is a copy, so the shared template keeps its zero CRC for the other
    // tests.
    F::sealBlock (block.data(), block.size());
    EXPECT_EQ (nibbles (block, 72, 4), "3411");
    EXPECT_EQ (F::storedCrc (block.data(), block.size()), 0x3411);
}

TEST (ReverbTablesTest, SystemTemplateHasTheUnitsSystemValues)
{
    const auto& t = F::bricSystemDefault();
    ASSERT_EQ (t.size(), 77u);
    const std::vector<std::uint8_t> header { 0xF0, 0x00, 0x62, 0x63, 0x70, 0x08, 0x02, 0x00 };
    EXPECT_EQ (std::vector<std::uint8_t> (t.begin(), t.begin() + 8), header);
    // The first two digits are the wet mix, 0x79 = 121, and the next two the dry mix, 0.
    EXPECT_EQ (nibbles (t, 8, 64), "79000000010202100c0000000000000000000000000000000000000000000000");
    EXPECT_EQ (t[76], 0xF7);
    // Reading gives the stored device value 121, not the list index 67 that a write would take.
    EXPECT_EQ (F::readSetting (t.data(), F::settingInfo (BricSetting::wetMix)), 121);
    EXPECT_EQ (F::readSetting (t.data(), F::settingInfo (BricSetting::dryMix)), 0);
    EXPECT_EQ (F::readSetting (t.data(), F::settingInfo (BricSetting::audioFormat)), 0);
}

// Every setting of the map names a host parameter of the same range.
TEST (ReverbTablesTest, SettingMapMatchesTheHostParameters)
{
    EquipmentTestProcessor processor;
    // The block is part of the key because both blocks count their data bytes from 0.
    std::set<std::pair<int, int>> used;  // (block, data byte)
    for (const auto& info : F::settingMap())
    {
        SCOPED_TRACE (info.name);
        // Compares addresses: the lookup must return the map's own entry for the setting.
        EXPECT_EQ (&F::settingInfo (info.setting), &info);
        auto* param = hostParameter (processor, info.name);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (hostMaximum (param), info.maximum);
        // The order of the enumeration carries meaning: wetMix and the settings after it belong to
        // the system block, those before it to the preset block. A new setting has to go on the
        // right side.
        EXPECT_EQ (info.block == F::Block::system, info.setting >= BricSetting::wetMix);
        // A two-byte setting claims its neighbour too: size takes data bytes 14 and 15, and a
        // second claim on either makes the insert fail.
        for (int b = 0; b < (info.twoBytes ? 2 : 1); ++b)
            EXPECT_TRUE (used.insert ({ (int) info.block, info.dataByte + b }).second) << "bytes overlap";
    }
}
