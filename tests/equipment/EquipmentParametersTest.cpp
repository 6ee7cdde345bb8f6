// Host parameters of the equipment models: the registry's keys, counts and positions, the kinds,
// ranges and defaults of every list, the ids and the separation between plug-in instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "helpers/EquipmentTestProcessor.h"
#include "helpers/StubProcessor.h"
#include "params/ParameterRegistry.h"
#include "processor/EquipmentParameters.h"

using tessivar::test::EquipmentTestProcessor;
using tessivar::test::StubProcessor;

namespace
{
/** One unit key: its number of parameters and the position of its first one among all
    equipment parameters. */
struct KeyRow
{
    const char* key;
    int count;
    int firstPosition;
};

const KeyRow keyTable[] = {
    { "ALT_1567A_1", 5, 0 },
    { "ALT_RS124_1", 3, 5 },
    { "ALT_RS124_2", 3, 8 },
    { "API_5500_1", 22, 11 },
    { "BB_HG2_1", 11, 33 },
    { "BRIC_M7_1", 23, 44 },
    { "CHAND_LTD2_1", 6, 67 },
    { "CHAND_LTD2_2", 6, 73 },
    { "DA_COMP2_1", 12, 79 },
    { "DA_FET3_1", 15, 91 },
    { "DBX_165A_1", 7, 106 },
    { "EL_DIST_1", 9, 113 },
    { "EL_DIST_2", 9, 122 },
    { "ETEC_DK_1", 7, 131 },
    { "HD_BG2_1", 8, 138 },
    { "HD_BG2_2", 8, 146 },
    { "IA_LH95_1", 12, 154 },
    { "INFRA_CON_1", 13, 166 },
    { "LTL_SB_1", 13, 179 },
    { "MA_MAPA_1", 48, 192 },
    { "MA_VAMSTR_1", 16, 240 },
    { "MA_VAMU_1", 15, 256 },
    { "MAAG_K_1", 21, 271 },
    { "MAAG_K_2", 21, 292 },
    { "NEVE_1057_1", 7, 313 },
    { "NEVE_1057_2", 7, 320 },
    { "NEVE_1058_1", 5, 327 },
    { "NEVE_1058_2", 5, 332 },
    { "NEVE_1064_1", 7, 337 },
    { "NEVE_1064_2", 7, 344 },
    { "NEVE_2057_1", 5, 351 },
    { "NEVE_2057_2", 5, 356 },
    { "NEVE_33609N_1", 24, 361 },
    { "PU_EQP1A_1", 8, 385 },
    { "PU_EQP1A_2", 8, 393 },
    { "PYE_LIM_1", 9, 401 },
    { "RND_MBP_1", 34, 410 },
    { "RND_MBP_2", 34, 444 },
    { "SM_C2_1", 12, 478 },
    { "SPL_VIT_1", 15, 490 },
    { "SSL_FUSION_1", 20, 505 },
    { "SSL_GCOMP_1", 9, 525 },
    { "STR_1660_1", 12, 534 },
    { "TT_CL1B_1", 7, 546 },
    { "UA_1176_1", 12, 553 },
    { "UA_1176_2", 12, 565 },
    { "UA_LA2A_1", 4, 577 },
    { "WA_EQPWA_1", 8, 581 },
    { "DANG_BAX_1", 9, 589 },
    { "INFRA_TRANS_1", 2, 598 },
    { "GT_GLORY_1", 11, 600 },
    { "OVER_3706_1", 8, 611 },
    { "ELY_ALPHA_1", 45, 619 },
    { "RND_MBC_1", 15, 664 },
};

constexpr int totalParameters = 679;

bool isInt (const juce::RangedAudioParameter* p) { return dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr; }
bool isFloat (const juce::RangedAudioParameter* p) { return dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr; }

float defaultOf (const juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getDefaultValue()); }
float valueOf (const juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getValue()); }

juce::String keyOfModel (const juce::String& modelId, int unit) { return modelId + "_" + juce::String (unit); }

/** The models whose unit 2 has its own key. */
const char* const twoUnitModels[] = { "ALT_RS124", "CHAND_LTD2", "EL_DIST", "HD_BG2", "MAAG_K", "NEVE_1057",
                                      "NEVE_1058", "NEVE_1064", "NEVE_2057", "PU_EQP1A", "RND_MBP", "UA_1176" };

bool hasTwoUnits (const juce::String& modelId)
{
    return std::any_of (std::begin (twoUnitModels), std::end (twoUnitModels),
                        [&] (const char* m) { return modelId == m; });
}
} // namespace

TEST (EquipmentTest, RegistryHoldsEveryKeyWithItsCountAndPositions)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    const auto& all = registry.getAllEquipParams();
    ASSERT_EQ (all.size(), std::size (keyTable));
    ASSERT_EQ (processor.getParameters().size(), totalParameters);

    int sum = 0;
    for (const auto& row : keyTable)
    {
        SCOPED_TRACE (row.key);
        ASSERT_EQ (all.count (row.key), 1u);

        const auto& list = registry.getEquipParams (row.key);
        ASSERT_EQ ((int) list.size(), row.count);
        sum += row.count;

        // Control id i is the i-th parameter created for the key, and the keys follow each other
        // in the fixed creation order.
        for (int i = 0; i < row.count; ++i)
        {
            ASSERT_NE (list[(size_t) i], nullptr);
            EXPECT_EQ (list[(size_t) i]->getParameterIndex(), row.firstPosition + i) << "control id " << i;
        }
    }
    EXPECT_EQ (sum, totalParameters);
}

TEST (EquipmentTest, KindsRangesAndDefaultsStayWithinTheRules)
{
    EquipmentTestProcessor processor;

    int ints = 0, floats = 0;
    for (auto* base : processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (base);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (p->paramID);

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_GE (defaultOf (p), range.start);
        EXPECT_LE (defaultOf (p), range.end);
        EXPECT_FLOAT_EQ (valueOf (p), defaultOf (p)) << "a new instance holds the defaults";

        if (isInt (p))
        {
            ++ints;
            EXPECT_EQ (range.interval, 1.0f);
        }
        else
        {
            ASSERT_TRUE (isFloat (p));
            ++floats;
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_EQ (range.skew, 1.0f);

            const bool attackRelease = p->paramID == "ALT_RS124_1:_Attack/Release"
                                       || p->paramID == "ALT_RS124_2:_Attack/Release";
            EXPECT_EQ (range.end, attackRelease ? 9.0f : 1.0f);
        }

        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_TRUE (p->getLabel().isEmpty());
    }
    EXPECT_EQ (ints, 407);
    EXPECT_EQ (floats, 272);
}

TEST (EquipmentTest, ParametersCreatedHereMatchTheirLists)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    struct Row
    {
        const char* name; // as for unit 1
        int controlId;
        bool isFloat;
        float maximum;
        float defaultValue;
        int units;
    };

    const Row rows[] = {
        { "ALT_1567A_1: Mix 1", 0, true,  1, 0.2f, 1 },
        { "ALT_1567A_1: Mix 2", 1, true,  1, 0.2f, 1 },
        { "ALT_1567A_1: Bass", 2, true,  1, 0.5f, 1 },
        { "ALT_1567A_1: Treble", 3, true,  1, 0.5f, 1 },
        { "ALT_1567A_1: Master", 4, true,  1, 0.2f, 1 },
        { "ALT_RS124_1: Volume", 0, true,  1, 0.5f, 2 },
        { "ALT_RS124_1: Attack/Release", 1, true,  9, 0.0f, 2 },
        { "ALT_RS124_1: Output", 2, false, 5, 2.0f, 2 },
        { "DBX_165A_1: Threshold", 0, true,  1, 0.6f, 1 },
        { "DBX_165A_1: Compression", 1, true,  1, 0.6f, 1 },
        { "DBX_165A_1: Attack", 2, true,  1, 0.5f, 1 },
        { "DBX_165A_1: Auto Attack/Release", 3, false, 1, 0.0f, 1 },
        { "DBX_165A_1: Release", 4, true,  1, 0.5f, 1 },
        { "DBX_165A_1: Stop Level", 5, true,  1, 0.5f, 1 },
        { "DBX_165A_1: Output Gain", 6, true,  1, 0.5f, 1 },
        { "ETEC_DK_1: Attack Left", 0, false, 5, 0.0f, 1 },
        { "ETEC_DK_1: Level Left", 1, false, 11, 0.0f, 1 },
        { "ETEC_DK_1: Release Left", 2, false, 5, 0.0f, 1 },
        { "ETEC_DK_1: Attack Right", 3, false, 5, 0.0f, 1 },
        { "ETEC_DK_1: Level Right", 4, false, 11, 0.0f, 1 },
        { "ETEC_DK_1: Release Right", 5, false, 5, 0.0f, 1 },
        { "ETEC_DK_1: Limit", 6, false, 1, 0.0f, 1 },
        { "NEVE_1058_1: Gain", 0, false, 2, 0.0f, 2 },
        { "NEVE_1058_1: High Shelf Gain", 1, true,  1, 0.5f, 2 },
        { "NEVE_1058_1: Mid Gain", 2, true,  1, 0.5f, 2 },
        { "NEVE_1058_1: Mid Freq", 3, false, 5, 0.0f, 2 },
        { "NEVE_1058_1: Low Shelf Gain", 4, true,  1, 0.5f, 2 },
        { "NEVE_2057_1: Gain", 0, true,  1, 0.5f, 2 },
        { "NEVE_2057_1: Presence Freq", 1, false, 4, 4.0f, 2 },
        { "NEVE_2057_1: Presence Gain", 2, true,  1, 0.5f, 2 },
        { "NEVE_2057_1: Low Freq", 3, false, 3, 1.0f, 2 },
        { "NEVE_2057_1: Low Shelf Gain", 4, true,  1, 0.5f, 2 },
        { "PYE_LIM_1: Noise Thresh Left", 0, true,  1, 0.5f, 1 },
        { "PYE_LIM_1: Decay Time Left", 1, false, 5, 2.0f, 1 },
        { "PYE_LIM_1: Threshold Left", 2, false, 20, 10.0f, 1 },
        { "PYE_LIM_1: Ratio Left", 3, false, 4, 1.0f, 1 },
        { "PYE_LIM_1: Link", 4, false, 1, 0.0f, 1 },
        { "PYE_LIM_1: Noise Thresh Right", 5, true,  1, 0.5f, 1 },
        { "PYE_LIM_1: Decay Time Right", 6, false, 5, 2.0f, 1 },
        { "PYE_LIM_1: Threshold Right", 7, false, 20, 10.0f, 1 },
        { "PYE_LIM_1: Ratio Right", 8, false, 4, 1.0f, 1 },
        { "SSL_GCOMP_1: Threshold", 0, true,  1, 0.75f, 1 },
        { "SSL_GCOMP_1: Attack", 1, false, 5, 2.0f, 1 },
        { "SSL_GCOMP_1: Ratio", 2, false, 2, 1.0f, 1 },
        { "SSL_GCOMP_1: Release", 3, false, 4, 4.0f, 1 },
        { "SSL_GCOMP_1: Makeup Gain", 4, true,  1, 0.5f, 1 },
        { "SSL_GCOMP_1: Compress In/Out", 5, false, 1, 0.0f, 1 },
        { "SSL_GCOMP_1: Sidechain In/Out", 6, false, 1, 0.0f, 1 },
        { "SSL_GCOMP_1: Auto Fade", 7, false, 1, 0.0f, 1 },
        { "SSL_GCOMP_1: Fade Rate", 8, true,  1, 0.0f, 1 },
        { "TT_CL1B_1: Gain", 0, true,  1, 0.4f, 1 },
        { "TT_CL1B_1: Attack", 1, true,  1, 0.0f, 1 },
        { "TT_CL1B_1: Ratio", 2, true,  1, 0.0f, 1 },
        { "TT_CL1B_1: Release", 3, true,  1, 0.0f, 1 },
        { "TT_CL1B_1: Threshold", 4, true,  1, 0.0f, 1 },
        { "TT_CL1B_1: Select", 5, false, 2, 1.0f, 1 },
        { "TT_CL1B_1: Meter Select", 6, false, 2, 1.0f, 1 },
        { "UA_LA2A_1: Limit/Compress", 0, false, 1, 0.0f, 1 },
        { "UA_LA2A_1: Gain", 1, true,  1, 0.25f, 1 },
        { "UA_LA2A_1: Peak Reduction", 2, true,  1, 0.25f, 1 },
        { "UA_LA2A_1: Meter Select", 3, false, 2, 1.0f, 1 },
        { "WA_EQPWA_1: Low Boost", 0, true,  1, 0.0f, 1 },
        { "WA_EQPWA_1: Low Freq", 1, false, 6, 3.0f, 1 },
        { "WA_EQPWA_1: Low Atten", 2, true,  1, 0.0f, 1 },
        { "WA_EQPWA_1: Bandwidth", 3, true,  1, 0.0f, 1 },
        { "WA_EQPWA_1: High Boost", 4, true,  1, 0.0f, 1 },
        { "WA_EQPWA_1: High Boost Freq", 5, false, 6, 3.0f, 1 },
        { "WA_EQPWA_1: High Atten", 6, true,  1, 0.0f, 1 },
        { "WA_EQPWA_1: High Atten Freq", 7, false, 4, 2.0f, 1 },
        { "DANG_BAX_1: Low Cut Freq", 0, false, 7, 0.0f, 1 },
        { "DANG_BAX_1: Low Shelf Freq", 1, false, 7, 1.0f, 1 },
        { "DANG_BAX_1: Low Gain Left", 2, true,  1, 0.49f, 1 },
        { "DANG_BAX_1: Low Gain Right", 3, true,  1, 0.49f, 1 },
        { "DANG_BAX_1: High Gain Left", 4, true,  1, 0.49f, 1 },
        { "DANG_BAX_1: High Gain Right", 5, true,  1, 0.49f, 1 },
        { "DANG_BAX_1: High Shelf Freq", 6, false, 7, 1.0f, 1 },
        { "DANG_BAX_1: High Cut Freq", 7, false, 7, 0.0f, 1 },
        { "DANG_BAX_1: Engage", 8, false, 1, 1.0f, 1 },
        { "INFRA_TRANS_1: Trans Left", 0, false, 1, 0.0f, 1 },
        { "INFRA_TRANS_1: Trans Right", 1, false, 1, 0.0f, 1 },
        { "OVER_3706_1: Engage", 0, false, 1, 1.0f, 1 },
        { "OVER_3706_1: Non Linear", 1, false, 1, 0.0f, 1 },
        { "OVER_3706_1: Input", 2, true,  1, 0.25f, 1 },
        { "OVER_3706_1: Output", 3, true,  1, 0.25f, 1 },
        { "OVER_3706_1: Blend", 4, true,  1, 0.5f, 1 },
        { "OVER_3706_1: Attack", 5, true,  1, 0.5f, 1 },
        { "OVER_3706_1: Release", 6, true,  1, 0.5f, 1 },
        { "OVER_3706_1: Ratio", 7, false, 4, 1.0f, 1 },
    };

    int checked = 0;
    for (const auto& row : rows)
    {
        for (int unit = 1; unit <= row.units; ++unit)
        {
            const juce::String name1 (row.name);
            const auto key1 = name1.upToFirstOccurrenceOf (":", false, false);
            const auto key = key1.dropLastCharacters (1) + juce::String (unit);
            const auto name = key + name1.fromFirstOccurrenceOf (key1, false, false);
            SCOPED_TRACE (name);

            const auto& list = registry.getEquipParams (key);
            ASSERT_LT (row.controlId, (int) list.size());
            const auto* p = list[(size_t) row.controlId];

            EXPECT_EQ (p->getName (1024), name);
            EXPECT_EQ (p->paramID, name.replace (" ", "_"));
            EXPECT_EQ (isFloat (p), row.isFloat);
            EXPECT_EQ (p->getNormalisableRange().start, 0.0f);
            EXPECT_EQ (p->getNormalisableRange().end, row.maximum);
            EXPECT_NEAR (defaultOf (p), row.defaultValue, 1.0e-6f);
            ++checked;
        }
    }
    EXPECT_EQ (checked, 101);
}

TEST (EquipmentTest, NamesAndIdsKeepEveryCharacterButBlanks)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    for (const auto& [key, list] : registry.getAllEquipParams())
    {
        // NEVE_33609N's names carry the model id alone; every other name begins with its key.
        const auto prefix = (key == "NEVE_33609N_1" ? juce::String ("NEVE_33609N") : key) + ": ";
        for (const auto* p : list)
        {
            SCOPED_TRACE (p->getName (1024));
            EXPECT_TRUE (p->getName (1024).startsWith (prefix));
            EXPECT_EQ (p->paramID, p->getName (1024).replaceCharacter (' ', '_'));
        }
    }

    struct Quirk
    {
        const char* key;
        int controlId;
        const char* id;
        bool isFloat;
        float maximum;
        float defaultValue;
    };

    const Quirk quirks[] = {
        { "NEVE_33609N_1", 0, "NEVE_33609N:_Limit_Thresh_L", false, 22, 15 },
        { "NEVE_33609N_1", 23, "NEVE_33609N:_Control", false, 1, 0 },
        { "BRIC_M7_1", 16, "BRIC_M7_1:_Wet_Mix____", false, 67, 67 },
        { "BRIC_M7_1", 17, "BRIC_M7_1:_Dry_Mix____", false, 67, 0 },
        { "BRIC_M7_1", 22, "BRIC_M7_1:_Factory_Preset", false, 235, 0 },
        { "MA_VAMSTR_1", 8, "MA_VAMSTR_1:_link", false, 1, 0 },
        { "RND_MBC_1", 1, "RND_MBC_1:_freqLeft", true, 1, 0.49f },
        { "RND_MBC_1", 14, "RND_MBC_1:_releaseRight", true, 1, 0.49f },
        { "GT_GLORY_1", 2, "GT_GLORY_1:_SideChainLF", false, 10, 5 },
        { "MA_MAPA_1", 36, "MA_MAPA_1:_Low_Mid_Freq_R", false, 10, 5 },
        { "MA_MAPA_1", 4, "MA_MAPA_1:_Low_Shelf/Bell_L", false, 1, 0 },
        { "RND_MBP_2", 2, "RND_MBP_2:_Feed_F/B_Left", false, 1, 0 },
        { "LTL_SB_1", 10, "LTL_SB_1:_Air/Presence", false, 1, 0 },
        { "SSL_FUSION_1", 12, "SSL_FUSION_1:_X-Over", true, 1, 0.5f },
        { "SSL_GCOMP_1", 5, "SSL_GCOMP_1:_Compress_In/Out", false, 1, 0 },
        { "DBX_165A_1", 3, "DBX_165A_1:_Auto_Attack/Release", false, 1, 0 },
        { "ALT_RS124_2", 1, "ALT_RS124_2:_Attack/Release", true, 9, 0 },
        { "UA_1176_2", 6, "UA_1176_2:_Ratio_8", false, 1, 1 },
        { "ELY_ALPHA_1", 24, "ELY_ALPHA_1:_Threshold_Right", true, 1, 0.5f },
        { "MA_VAMU_1", 8, "MA_VAMU_1:_Unused", false, 1, 0 },
        { "DA_FET3_1", 7, "DA_FET3_1:_Link", true, 1, 0.5f },
        { "CHAND_LTD2_2", 3, "CHAND_LTD2_2:_Threshold", false, 15, 12 },
        { "INFRA_CON_1", 4, "INFRA_CON_1:_Insert_1", false, 1, 1 },
    };

    for (const auto& q : quirks)
    {
        SCOPED_TRACE (q.id);
        const auto& list = registry.getEquipParams (q.key);
        ASSERT_LT (q.controlId, (int) list.size());
        const auto* p = list[(size_t) q.controlId];
        EXPECT_EQ (p->paramID, juce::String (q.id));
        EXPECT_EQ (isFloat (p), q.isFloat);
        EXPECT_EQ (p->getNormalisableRange().end, q.maximum);
        EXPECT_NEAR (defaultOf (p), q.defaultValue, 1.0e-6f);
    }
}

TEST (EquipmentTest, SecondUnitsRepeatTheFirstUnitsEntryByEntry)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    for (const juce::String model : twoUnitModels)
    {
        SCOPED_TRACE (model);
        const auto key1 = keyOfModel (model, 1), key2 = keyOfModel (model, 2);
        const auto& unit1 = registry.getEquipParams (key1);
        const auto& unit2 = registry.getEquipParams (key2);
        ASSERT_FALSE (unit1.empty());
        ASSERT_EQ (unit1.size(), unit2.size());

        for (size_t i = 0; i < unit1.size(); ++i)
        {
            EXPECT_EQ (unit2[i]->getName (1024), unit1[i]->getName (1024).replace (key1, key2));
            EXPECT_EQ (isFloat (unit2[i]), isFloat (unit1[i]));
            EXPECT_EQ (unit2[i]->getNormalisableRange().end, unit1[i]->getNormalisableRange().end);
            EXPECT_EQ (unit2[i]->getDefaultValue(), unit1[i]->getDefaultValue());
        }
    }

    // Every other model has no unit-2 key.
    for (const auto& entry : registry.getAllEquipParams())
    {
        if (entry.first.endsWith ("_2"))
        {
            EXPECT_TRUE (hasTwoUnits (entry.first.dropLastCharacters (2))) << entry.first;
        }
    }
}

TEST (EquipmentTest, IdsAreUniqueAndClearOfRackSlotAndBypassIds)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    std::set<juce::String> ids;
    for (const auto& [key, list] : registry.getAllEquipParams())
        for (const auto* p : list)
            EXPECT_TRUE (ids.insert (p->paramID).second) << p->paramID;
    EXPECT_EQ ((int) ids.size(), totalParameters);

    // The rack slots' ids are a word, an underscore and the slot number; the VST3 wrapper adds "byps".
    for (const auto* word : { "In/Out", "Mix", "Link", "M/S", "Gain_Left", "Gain_Right", "Gain_Link" })
        for (int slot = 0; slot < 9; ++slot)
            EXPECT_EQ (ids.count (juce::String (word) + "_" + juce::String (slot)), 0u);
    EXPECT_EQ (ids.count ("byps"), 0u);
}

TEST (EquipmentTest, UnknownKeysGiveAnEmptyListAndAddNoKey)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    const auto before = registry.getAllEquipParams().size();

    for (const auto* key : { "CH_KOMP_1", "LG_AR1_1", "LYNX_LOOP_1", "AA_LOOP_1", "AA_ORION_1", "AA_GAL_1", "EU_LOOP_1",
                             "FR_LOOP_1", "SM_C2_2", "UA_1176_3", "ua_1176_1", "UA_1176", "" })
    {
        SCOPED_TRACE (key);
        EXPECT_TRUE (registry.getEquipParams (key).empty());
    }
    EXPECT_EQ (registry.getAllEquipParams().size(), before);
}

TEST (EquipmentTest, EachInstanceHasItsOwnRegistry)
{
    EquipmentTestProcessor first;
    const auto firstLists = first.getRegistry().getAllEquipParams();

    {
        EquipmentTestProcessor second;
        const auto& secondLists = second.getRegistry().getAllEquipParams();
        ASSERT_EQ (secondLists.size(), firstLists.size());

        const auto& secondParams = second.getParameters();
        for (const auto& [key, list] : secondLists)
            for (size_t i = 0; i < list.size(); ++i)
            {
                EXPECT_NE (list[i], firstLists.at (key)[i]);
                EXPECT_EQ (secondParams[list[i]->getParameterIndex()], list[i]) << key;
            }
    }

    // The second instance came and went without touching the first one's registry, whose
    // parameters are still the first processor's own and still work.
    EXPECT_TRUE (first.getRegistry().getAllEquipParams() == firstLists);
    const auto& params = first.getParameters();
    for (const auto& [key, list] : firstLists)
        for (auto* p : list)
            EXPECT_EQ (params[p->getParameterIndex()], p) << key;

    auto* gain = first.getRegistry().getEquipParams ("UA_1176_2")[0];
    gain->setValueNotifyingHost (0.75f);
    EXPECT_FLOAT_EQ (first.getStore().getRawParameterValue ("UA_1176_2:_Input")->load(), 0.75f);
}

TEST (EquipmentTest, CreationEmptiesTheRegistryFirst)
{
    struct Processor : StubProcessor, ParameterRegistry::Owner
    {
        Processor()
        {
            ParameterRegistry::createParameter (store, "OLD_1", "OLD_1: Knob", ParamSpec::Float, 0.0f, 1.0f, 0.5f);
            createEquipmentParameters (store);
        }

        ParameterRegistry& getParameterRegistry() override { return registry; }

        ParameterRegistry registry;
        juce::AudioProcessorValueTreeState store { *this, nullptr };
    };

    Processor processor;
    EXPECT_TRUE (processor.registry.getEquipParams ("OLD_1").empty());
    EXPECT_EQ (processor.registry.getAllEquipParams().size(), std::size (keyTable));
}

TEST (EquipmentTest, RefusedDuplicateIdIsNeverRegistered)
{
    struct Processor : StubProcessor, ParameterRegistry::Owner
    {
        ParameterRegistry& getParameterRegistry() override { return registry; }

        ParameterRegistry registry;
        juce::AudioProcessorValueTreeState store { *this, nullptr };
    };

    Processor processor;
    auto* first = ParameterRegistry::createParameter (processor.store, "X_1", "X_1: A B", ParamSpec::Int, 0.0f, 3.0f, 1.0f);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->paramID, "X_1:_A_B");

    // "X_1: A_B" makes the same id as "X_1: A B".
    EXPECT_EQ (ParameterRegistry::createParameter (processor.store, "X_1", "X_1: A_B", ParamSpec::Float, 0.0f, 1.0f, 0.0f), nullptr);
    ASSERT_EQ (processor.registry.getEquipParams ("X_1").size(), 1u);
    EXPECT_EQ (processor.registry.getEquipParams ("X_1")[0], first);
    EXPECT_EQ (processor.getParameters().size(), 1);
}

TEST (EquipmentTest, StoreWithoutRegistryStillGetsEveryParameter)
{
    struct Processor : StubProcessor
    {
        juce::AudioProcessorValueTreeState store { *this, nullptr };
    };

    Processor processor;
    createEquipmentParameters (processor.store);
    EXPECT_EQ (processor.getParameters().size(), totalParameters);
}
