#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/ControlKeeper.h"
#include "panels/PanelContext.h"
#include "params/ParameterRegistry.h"
#include "session/Session.h"
#include "settings/ImageStore.h"

#include <memory>

/** The audio processor that the host drives: buses "Input" and "Output", the instance's parameter
    store and equipment parameter registry, and the Session that every block, every change of
    the host's settings and every reset goes to, and the keeper that sends the units' parameter
    changes to the server. The Session reports the latency.
    Owned by the host's plug-in wrapper; one per plug-in instance. Nothing in it is shared with
    other instances. */
class MainProcessor : public juce::AudioProcessor
{
public:
    /** A processor in the host that the framework detects. */
    MainProcessor();

    /** A processor in a host of the given type (tests hand in their own). */
    explicit MainProcessor (juce::PluginHostType::HostType hostType);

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
    ParameterRegistry& getParameterRegistry() noexcept { return parameterRegistry; }
    ControlKeeper* getControlKeeper() noexcept { return controlKeeper.get(); }
    juce::AudioProcessorValueTreeState& getParameterStore() noexcept { return parameters; }
    Session& getSession() noexcept { return session; }

    /** What this instance's panels are given when the editor builds them. */
    PanelContext getPanelContext() noexcept { return { &session, &parameters, &parameterRegistry, controlKeeper.get() }; }

    /** True for the host types of every Cubase version, for which reset() rebuilds nothing. */
    static bool isCubaseHost (juce::PluginHostType::HostType type) noexcept;

    /** States saved by versions before this one are ignored. */
    static constexpr int minimumStateVersion = 0x60000;

private:
    // [message] once, from the constructor
    void createParameters();

    /** Rebuilds the Session's audio path; a failure (a codec that cannot start) is logged and
        kept from the host. */
    void resetSession();

    // [the host's thread]
    /** Saved parameter values that the store would take unchecked: a value that is not a number
        becomes the parameter's default, one outside its range is clamped, and one log line names
        them. */
    void checkRestoredValues (const juce::ValueTree& restored);

    /** Takes the message lock and makes the framework's desktop, before the Session starts any
        thread. On Linux the desktop's first making runs a child process to read the theme, and
        the framework closes that child's pipe twice: a file or socket that another thread opened
        in between would be closed under it. Made here, no thread of ours is running yet. */
    static std::unique_ptr<juce::MessageManagerLock> lockAndMakeDesktop();

    // The decoded artwork every window and panel of the process shares: it outlives all else here.
    ImageStore::Holder images;
    const bool inCubase;  // reset() rebuilds nothing in Cubase, which calls it at odd moments
    ParameterRegistry parameterRegistry;
    // Held while the constructor runs: the parameter store's timer and the Session's timers fire
    // on the message thread, which on Linux is not the thread that constructs the plug-in, and
    // must not see the store while parameters are still being added.
    std::unique_ptr<juce::MessageManagerLock> constructionLock { lockAndMakeDesktop() };
    juce::AudioProcessorValueTreeState parameters;
    Session session;  // after the store: goes first
    // Sends every unit's parameter changes to the server; made once the parameters exist and
    // gone before the Session.
    std::unique_ptr<ControlKeeper> controlKeeper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainProcessor)
};
