#pragma once

#include "helpers/StubProcessor.h"

namespace tessivar::test
{
/** A bare stereo effect processor with an empty parameter store, for code that adds host
    parameters to a store or listens to them. Owned by one test. */
class TestProcessor : public StubProcessor
{
public:
    TestProcessor()
        : StubProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          treeState (*this, nullptr)
    {
    }

    /** Gives the store its state tree, as a processor does once every parameter exists. */
    void attachState() { treeState.state = juce::ValueTree ("Tessivar"); }

    const juce::String getName() const override { return "TestProcessor"; }

    juce::AudioProcessorValueTreeState treeState;
};
} // namespace tessivar::test
