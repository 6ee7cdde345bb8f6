// Host parameters of the equipment models: the rules every list keeps (positions, kinds, ranges,
// defaults, ids, second units) and the separation between plug-in instances. The lists themselves,
// parameter by parameter, are checked against the reviewed list by HostParametersGoldenTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "helpers/EquipmentTestProcessor.h"
#include "helpers/StubProcessor.h"
#include "params/ParameterRegistry.h"
#include "processor/EquipmentParameters.h"

using tessivar::test::EquipmentTestProcessor;
using tessivar::test::StubProcessor;

namespace
{
/** The number of unit keys with parameters. */
constexpr size_t totalKeys = 54;

// Equals the 407 int and 272 float parameters counted in KindsRangesAndDefaultsStayWithinTheRules,
// so a parameter added or dropped changes this total and one of those two. It is an int because
// the processor's list reports its size as one.
constexpr int totalParameters = 679;

bool isInt (const juce::RangedAudioParameter* p) { return dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr; }
bool isFloat (const juce::RangedAudioParameter* p) { return dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr; }

// JUCE keeps defaults and values normalised to 0..1. Both helpers convert back to the parameter's
// own range, so a default of 1 in a range of 0..3 reads as 1 and not as a third.
float defaultOf (const juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getDefaultValue()); }
float valueOf (const juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getValue()); }
} // namespace

TEST (EquipmentTest, RegistryListsEveryParameterOnceUnderOneKeyInCreationOrder)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    const auto& all = registry.getAllEquipParams();
    // The totals are asserted first, since the "seen" table below is sized by totalParameters.
    ASSERT_EQ (all.size(), totalKeys);
    ASSERT_EQ (processor.getParameters().size(), totalParameters);

    // Control id i is the i-th parameter created for the key: each key's parameters follow each
    // other in the processor's list, and together the keys cover it exactly once.
    std::vector<int> seen ((size_t) totalParameters, 0);
    for (const auto& [key, list] : all)
    {
        SCOPED_TRACE (key);
        ASSERT_FALSE (list.empty());
        // The key's first parameter fixes where its block starts. If that is index 40, control id
        // 2 has to be at index 42.
        const int first = list.front()->getParameterIndex();
        for (size_t i = 0; i < list.size(); ++i)
        {
            ASSERT_NE (list[i], nullptr);
            EXPECT_EQ (list[i]->getParameterIndex(), first + (int) i) << "control id " << i;
            // An assertion and not an expectation, because the index is used to write into "seen"
            // on the next line.
            ASSERT_LT (list[i]->getParameterIndex(), totalParameters);
            ++seen[(size_t) list[i]->getParameterIndex()];
        }
    }
    // Counts the slots hit exactly once. A parameter missing from the registry leaves a 0 and one
    // listed twice leaves a 2, and either makes the count fall short.
    EXPECT_EQ (std::count (seen.begin(), seen.end(), 1), totalParameters);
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
        // Compared with a tolerance of a few float steps, since both numbers have been through the
        // conversion to 0..1 and back.
        EXPECT_FLOAT_EQ (valueOf (p), defaultOf (p)) << "a new instance holds the defaults";

        // Every parameter is one of two kinds. Ints step by 1 with a free upper end, while floats
        // step by 0.01 without skew and end at 1, apart from the two named below.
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

            // The only floats with a range of 0..9, one on each of the two ALT_RS124 units.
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
            // The argument is the longest name wanted; 1024 is far above any length here, so
            // nothing is cut off before the comparison.
            SCOPED_TRACE (p->getName (1024));
            EXPECT_TRUE (p->getName (1024).startsWith (prefix));
            // The id is the name with each blank turned into an underscore and the rest kept,
            // slash and colon included: "ALT_RS124_1: Attack/Release" becomes
            // "ALT_RS124_1:_Attack/Release".
            EXPECT_EQ (p->paramID, p->getName (1024).replaceCharacter (' ', '_'));
        }
    }
}

TEST (EquipmentTest, SecondUnitsRepeatTheFirstUnitsEntryByEntry)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    int secondUnits = 0;
    for (const auto& [key, unit2] : registry.getAllEquipParams())
    {
        if (! key.endsWith ("_2"))
            continue;
        SCOPED_TRACE (key);
        ++secondUnits;
        // "UA_1176_2" loses its last character and becomes "UA_1176_1".
        const auto key1 = key.dropLastCharacters (1) + "1";
        const auto& unit1 = registry.getEquipParams (key1);
        // An unknown key gives an empty list and no error, so this is where a second unit without
        // a first one shows up.
        ASSERT_FALSE (unit1.empty());
        ASSERT_EQ (unit1.size(), unit2.size());
        EXPECT_EQ (unit2.front()->getParameterIndex(), unit1.back()->getParameterIndex() + 1) << "unit 2 follows unit 1";

        for (size_t i = 0; i < unit1.size(); ++i)
        {
            // Names differ only in the key they begin with, so putting key 2 in place of key 1 has
            // to give the same text.
            EXPECT_EQ (unit2[i]->getName (1024), unit1[i]->getName (1024).replace (key1, key));
            EXPECT_EQ (isFloat (unit2[i]), isFloat (unit1[i]));
            EXPECT_EQ (unit2[i]->getNormalisableRange().end, unit1[i]->getNormalisableRange().end);
            EXPECT_EQ (unit2[i]->getDefaultValue(), unit1[i]->getDefaultValue());
        }
    }
    // Keeps the test from passing because the loop found no second units at all.
    EXPECT_EQ (secondUnits, 12);
}

TEST (EquipmentTest, IdsAreUniqueAndClearOfRackSlotAndBypassIds)
{
    EquipmentTestProcessor processor;
    const auto& registry = processor.getRegistry();

    std::set<juce::String> ids;
    // insert() returns false in "second" when the id is already in the set, so a clash is reported
    // with the id that caused it.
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

    // The size is compared again at the end, because a lookup written with a map's operator[]
    // would quietly add each unknown key.
    const auto before = registry.getAllEquipParams().size();

    // Besides models without parameters, this tries a unit number that is too high, lower case, a
    // model id without its unit number and an empty key.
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
    // A copy and not a reference: it holds the first instance's keys and parameter pointers as
    // they were before the second instance existed.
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
                // The index leads back to the same object in the second processor's own list, so
                // the registry points at parameters that this processor holds.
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

    // Entry 0 is control id 0 of the unit, "Input". Its range is 0..1, so the normalised 0.75 set
    // here is also the plain value read back from the store.
    auto* gain = first.getRegistry().getEquipParams ("UA_1176_2")[0];
    gain->setValueNotifyingHost (0.75f);
    EXPECT_FLOAT_EQ (first.getStore().getRawParameterValue ("UA_1176_2:_Input")->load(), 0.75f);
}

TEST (EquipmentTest, CreationEmptiesTheRegistryFirst)
{
    struct Processor : StubProcessor
    {
        Processor()
        {
            // Registered through the same registry before the equipment lists are made. If it
            // stayed, the key count below would be one more than totalKeys.
            registry.createParameter (store, "OLD_1", "OLD_1: Knob", ParamSpec::Float, 0.0f, 1.0f, 0.5f);
            createEquipmentParameters (store, registry);
        }

        ParameterRegistry registry;
        juce::AudioProcessorValueTreeState store { *this, nullptr };
    };

    Processor processor;
    EXPECT_TRUE (processor.registry.getEquipParams ("OLD_1").empty());
    EXPECT_EQ (processor.registry.getAllEquipParams().size(), totalKeys);
}

TEST (EquipmentTest, RefusedDuplicateIdIsNeverRegistered)
{
    struct Processor : StubProcessor
    {
        ParameterRegistry registry;
        juce::AudioProcessorValueTreeState store { *this, nullptr };
    };

    Processor processor;
    // This first parameter takes the id, so the second call below meets one that is already in
    // use.
    auto* first = processor.registry.createParameter (processor.store, "X_1", "X_1: A B", ParamSpec::Int, 0.0f, 3.0f, 1.0f);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->paramID, "X_1:_A_B");

    // "X_1: A_B" makes the same id as "X_1: A B".
    EXPECT_EQ (processor.registry.createParameter (processor.store, "X_1", "X_1: A_B", ParamSpec::Float, 0.0f, 1.0f, 0.0f), nullptr);
    // The refusal leaves no trace: no null entry in the key's list, which would shift later
    // control ids, and no extra parameter in the processor.
    ASSERT_EQ (processor.registry.getEquipParams ("X_1").size(), 1u);
    EXPECT_EQ (processor.registry.getEquipParams ("X_1")[0], first);
    EXPECT_EQ (processor.getParameters().size(), 1);
}
