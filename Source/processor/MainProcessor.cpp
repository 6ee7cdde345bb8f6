#include "processor/MainProcessor.h"

#include "editor/MainEditor.h"
#include "processor/EquipmentParameters.h"
#include "processor/LoopbackEngine.h"
#include "processor/ProcessorTexts.h"

MainProcessor::MainProcessor() : MainProcessor (std::make_unique<LoopbackEngine>()) {}

MainProcessor::MainProcessor (std::unique_ptr<AudioEngine> engineToUse)
    : juce::AudioProcessor (BusesProperties()
                                .withInput (ProcessorTexts::inputBusName, juce::AudioChannelSet::stereo(), true)
                                .withOutput (ProcessorTexts::outputBusName, juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      engine (std::move (engineToUse))
{
    jassert (engine != nullptr);
    resetEngine();
    createParameters();
}

MainProcessor::~MainProcessor()
{
    engine.reset();
}

const juce::String MainProcessor::getName() const
{
    return ProcessorTexts::productName;
}

//==============================================================================
void MainProcessor::createParameters()
{
    createEquipmentParameters (parameters);
    parameters.state = juce::ValueTree (ProcessorTexts::stateTreeType);
}

void MainProcessor::resetEngine()
{
    engine->reset (hostSampleRate, hostBlockSize, getTotalNumInputChannels(), getTotalNumOutputChannels());
    setLatencySamples (engine->getLatencySamples());
}

void MainProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    juce::Logger::writeToLog (ProcessorTexts::logPrepareToPlay);
    hostSampleRate = sampleRate;
    hostBlockSize = samplesPerBlock;
    resetEngine();
}

void MainProcessor::releaseResources() {}

void MainProcessor::reset()
{
    juce::Logger::writeToLog (ProcessorTexts::logReset);
    if (! isCubaseHost (juce::PluginHostType().type))
        resetEngine();
}

void MainProcessor::numChannelsChanged()
{
    juce::Logger::writeToLog (ProcessorTexts::logNumChannelsChanged);
    resetEngine();
}

bool MainProcessor::isCubaseHost (juce::PluginHostType::HostType type) noexcept
{
    return type >= juce::PluginHostType::SteinbergCubase4 && type <= juce::PluginHostType::SteinbergCubaseGeneric;
}

bool MainProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto disabled = juce::AudioChannelSet::disabled();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    return (in == disabled && out == disabled)
           || (in == mono && out == mono)
           || (in == mono && out == stereo)
           || (in == stereo && out == stereo);
}

//==============================================================================
void MainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (getTotalNumInputChannels() > 0)
        engine->processBlock (buffer, false);
    else if (! buffer.hasBeenCleared())
        buffer.clear();
}

void MainProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (getTotalNumInputChannels() > 0)
        engine->processBlock (buffer, true);
    else if (! buffer.hasBeenCleared())
        buffer.clear();
}

//==============================================================================
juce::AudioProcessorEditor* MainProcessor::createEditor()
{
    return new MainEditor (this, nullptr);
}

//==============================================================================
void MainProcessor::getStateInformation (juce::MemoryBlock&) {}

void MainProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MainProcessor();
}
