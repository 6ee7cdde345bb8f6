#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ControlMgr.h"
#include "processor/AudioEngine.h"

#include <memory>

/** The audio processor that the host drives: buses "Input" and "Output", the instance's parameter
    store and equipment parameter registry, and the audio engine that every block goes to.
    Owned by the host's plug-in wrapper; one per plug-in instance. Nothing in it is shared with
    other instances. */
class MainProcessor : public juce::AudioProcessor,
                      public ControlMgr::Owner
{
public:
    /** A processor whose audio goes to the not-connected loop-back engine. */
    MainProcessor();

    /** A processor whose audio goes to the given engine, in a host of the given type (tests hand
        in their own of both). */
    MainProcessor (std::unique_ptr<AudioEngine> engine, juce::PluginHostType::HostType hostType);

    ~MainProcessor() override;

    //==============================================================================
    // [message] or the host's setup thread
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void numChannelsChanged() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // [audio]
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    //==============================================================================
    // [message]
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    // [any] the host's state thread
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // [any]
    ControlMgr& getControlMgr() override { return controlMgr; }
    juce::AudioProcessorValueTreeState& getParameterStore() noexcept { return parameters; }

    /** True for the host types of every Cubase version, for which reset() rebuilds nothing. */
    static bool isCubaseHost (juce::PluginHostType::HostType type) noexcept;

    /** States older than this many ms (a project loaded later) come back without their rack. */
    static constexpr juce::int64 maximumFreshStateAgeMs = 399;

    /** States saved by versions before this one are ignored. */
    static constexpr int minimumStateVersion = 0x60000;

private:
    // [message] once, from the constructor
    void createParameters();

    /** Hands the current rate, block size and channel counts to the engine and reports its latency. */
    void resetEngine();

    ControlMgr controlMgr;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<AudioEngine> engine;  // declared last: goes first

    const bool inCubase;  // reset() rebuilds nothing in Cubase, which calls it at odd moments
    double hostSampleRate = 48000.0;
    int hostBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainProcessor)
};
