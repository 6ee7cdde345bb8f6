// The rack-slot host parameters: names, ids, kinds, ranges, defaults and steps, and two plug-in
// instances side by side.
#include <gtest/gtest.h>

#include "helpers/TestProcessor.h"
#include "params/PanelParams.h"

#include <thread>

using tessivar::test::TestProcessor;

namespace
{
// Checks the parameter set that PanelParams::createParameters adds to a processor's tree. A table
// holds what one rack slot should contain, and the first test walks it once for each of nine
// slots, comparing name, id, range, default, kind and the matching record of audioParamIds. The
// second test sends values through the host-facing setter and reads back what the tree holds. The
// third builds two processors on separate threads and changes one of them.
struct Expected
{
    const char* word;
    bool isFloat;
    float minimum, maximum, defaultValue;
};

// Row order is creation order within a slot. Each word ends in a space so that the slot number can
// be appended: "Gain Left " with 3 gives the name "Gain Left 3" and the id "Gain_Left_3".
const Expected expectedRows[] = {
    { "In/Out ", false, 0, 1, 1 },    { "Mix ", true, 0, 1, 1.0f },
    { "Link ", false, 1, 3, 1 },      { "M/S ", false, 0, 1, 0 },
    { "Gain Left ", true, -20, 20, 0 }, { "Gain Right ", true, -20, 20, 0 },
    { "Gain Link ", false, 0, 1, 1 },
};
} // namespace

TEST (PanelParamsTest, CreatesSixtyThreeParametersInSlotOrder)
{
    TestProcessor processor;
    PanelParams::createParameters (processor.treeState);

    const auto& params = processor.getParameters();
    // Nine slots of seven; the test stops here on a mismatch because the loop below indexes by
    // that layout.
    ASSERT_EQ (params.size(), 63);

    for (int slot = 0; slot < 9; ++slot)
        for (int i = 0; i < 7; ++i)
        {
            const auto& row = expectedRows[i];
            const juce::String name = row.word + juce::String (slot);
            SCOPED_TRACE (name.toStdString());

            // The list is flat, so slot 4's "Gain Right " (row 5) sits at index 4 * 7 + 5 = 33.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[slot * 7 + i]);
            ASSERT_NE (ranged, nullptr);
            EXPECT_EQ (ranged->getName (100), name);
            EXPECT_EQ (ranged->paramID, name.replaceCharacter (' ', '_'));
            EXPECT_EQ (ranged->paramID.getTrailingIntValue(), slot);
            EXPECT_EQ (ranged->getLabel(), juce::String());

            const auto& range = ranged->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, row.minimum);
            EXPECT_FLOAT_EQ (range.end, row.maximum);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
            // getDefaultValue() is normalised, so a gain default of 0 in -20..20 comes back as 0.5
            // and must be converted before comparing.
            EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);

            if (row.isFloat)
            {
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                EXPECT_FLOAT_EQ (range.interval, 0.01f);
            }
            else
            {
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr);
            }

            const auto& ids = PanelParams::audioParamIds[(size_t) slot];
            // Must keep the order of expectedRows, since i indexes both.
            const juce::String* fields[] = { &ids.inOut, &ids.mix, &ids.link, &ids.ms,
                                             &ids.gainLeft, &ids.gainRight, &ids.gainLink };
            EXPECT_EQ (*fields[i], ranged->paramID);
        }

    EXPECT_EQ (params.getFirst()->getName (100), "In/Out 0");
    EXPECT_EQ (params.getLast()->getName (100), "Gain Link 8");
    EXPECT_EQ (PanelParams::audioParamIds[4].gainRight, "Gain_Right_4");
}

TEST (PanelParamsTest, ValuesSnapToStepsAndRanges)
{
    TestProcessor processor;
    PanelParams::createParameters (processor.treeState);
    processor.attachState();

    auto* gain = processor.treeState.getParameter ("Gain_Left_3");
    ASSERT_NE (gain, nullptr);
    // The setter takes a normalised value. Steps of 0.01 count from -20, so 7.237 lies 2723.7
    // steps up and lands on step 2724, which is 7.24.
    gain->setValueNotifyingHost (gain->convertTo0to1 (7.237f));
    EXPECT_NEAR (processor.treeState.getRawParameterValue ("Gain_Left_3")->load(), 7.24f, 1e-5f);

    auto* link = processor.treeState.getParameter ("Link_0");
    // 0 and 5 lie outside 1..3, while 1.4 and 2.6 fall between steps; any whole value in range
    // passes.
    for (float asked : { 0.0f, 1.4f, 2.6f, 5.0f })
    {
        link->setValueNotifyingHost (link->convertTo0to1 (asked));
        const float held = processor.treeState.getRawParameterValue ("Link_0")->load();
        EXPECT_TRUE (held == 1.0f || held == 2.0f || held == 3.0f) << asked << " gave " << held;
    }
}

// Two instances made at the same time each get their own parameters; a change in one does not
// reach the other, and the id table stays nine records.
TEST (PanelParamsTest, InstancesShareNothingButTheIdTable)
{
    std::unique_ptr<TestProcessor> a, b;
    // Each thread writes only its own pointer, which is read only after both joins.
    std::thread makeA ([&] { a = std::make_unique<TestProcessor>(); PanelParams::createParameters (a->treeState); });
    std::thread makeB ([&] { b = std::make_unique<TestProcessor>(); PanelParams::createParameters (b->treeState); });
    makeA.join();
    makeB.join();

    EXPECT_EQ (a->getParameters().size(), 63);
    EXPECT_EQ (b->getParameters().size(), 63);
    EXPECT_EQ (PanelParams::audioParamIds.size(), 9u);

    auto* mixA = a->treeState.getParameter ("Mix_2");
    // Mix runs linearly from 0 to 1, so here the normalised and plain values are equal.
    mixA->setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (a->treeState.getRawParameterValue ("Mix_2")->load(), 0.25f);
    EXPECT_FLOAT_EQ (b->treeState.getRawParameterValue ("Mix_2")->load(), 1.0f);
}
