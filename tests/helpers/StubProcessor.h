#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessivar::test
{
/** An audio processor that does nothing, for tests that need a processor to hang parameters on;
    by default it has no buses. The base of the other test processors. Owned by the test that
    creates it. */
class StubProcessor : public juce::AudioProcessor
{
public:
    StubProcessor() = default;
    explicit StubProcessor (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    const juce::String getName() const override { return "StubProcessor"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace tessivar::test
