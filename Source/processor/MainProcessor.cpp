#include "processor/MainProcessor.h"

#include "equipment/reverb/BricReverbRoad.h"
#include "processor/EditorFactory.h"
#include "processor/EquipmentParameters.h"
#include "processor/ProcessorTexts.h"
#include "params/StateKeys.h"

#include <cmath>

MainProcessor::MainProcessor() : MainProcessor (juce::PluginHostType().type) {}

MainProcessor::MainProcessor (juce::PluginHostType::HostType hostType)
    : juce::AudioProcessor (BusesProperties()
                                .withInput (ProcessorTexts::inputBusName, juce::AudioChannelSet::stereo(), true)
                                .withOutput (ProcessorTexts::outputBusName, juce::AudioChannelSet::stereo(), true)),
      inCubase (isCubaseHost (hostType)),
      parameters (*this, nullptr),
      session (this, &parameters)
{
    session.setLatencyReportDeferred (inCubase);
    createParameters();
    controlKeeper = std::make_unique<ControlKeeper> (session, parameters, parameterRegistry, &BricReverbRoad::makeRoad);
    constructionLock.reset();
}

MainProcessor::~MainProcessor() = default;

std::unique_ptr<juce::MessageManagerLock> MainProcessor::lockAndMakeDesktop()
{
    auto lock = std::make_unique<juce::MessageManagerLock>();
    juce::Desktop::getInstance();
    return lock;
}

const juce::String MainProcessor::getName() const
{
    return ProcessorTexts::productName;
}

//==============================================================================
void MainProcessor::createParameters()
{
    createEquipmentParameters (parameters, parameterRegistry);
    parameters.state = juce::ValueTree (ProcessorTexts::stateTreeType);
}

void MainProcessor::resetSession()
{
    try
    {
        session.reset (true);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (" exception: " + juce::String (e.what()));
    }
}

void MainProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    juce::Logger::writeToLog (ProcessorTexts::logPrepareToPlay);
    session.setHostSettings (sampleRate, samplesPerBlock, getTotalNumInputChannels(), getTotalNumOutputChannels());
    resetSession();
}

void MainProcessor::releaseResources() {}

void MainProcessor::reset()
{
    juce::Logger::writeToLog (ProcessorTexts::logReset);
    if (! inCubase)
        resetSession();
}

void MainProcessor::numChannelsChanged()
{
    juce::Logger::writeToLog (ProcessorTexts::logNumChannelsChanged);
    session.setChannelCounts (getTotalNumInputChannels(), getTotalNumOutputChannels());
    resetSession();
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
        session.processBlock (buffer, false);
    else if (! buffer.hasBeenCleared())
        buffer.clear();
}

void MainProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (getTotalNumInputChannels() > 0)
        session.processBlock (buffer, true);
    else if (! buffer.hasBeenCleared())
        buffer.clear();
}

//==============================================================================
juce::AudioProcessorEditor* MainProcessor::createEditor()
{
    return createMainEditor (*this);
}

//==============================================================================
void MainProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::Logger::writeToLog (ProcessorTexts::logGetState);
    if (! parameters.state.isValid())
        return;

    // The values are gathered first: the connection is asked under its own lock, which is never
    // taken while the tree's lock is held.
    juce::ValueTree values (StateKeys::settings);
    values.setProperty (StateKeys::version, TESSIVAR_VERSION_HEX, nullptr);
    session.saveConnectionState (values);
    values.setProperty (StateKeys::timestamp, juce::Time::currentTimeMillis(), nullptr);

    juce::ValueTree copy;
    {
        // The Session's handlers add "rack" to the live tree on their own thread, and the
        // parameter store flushes values into it on the message thread (under the store's lock,
        // which copyState takes): so the live tree is only copied here, never changed.
        const juce::ScopedLock rackGuard (session.rackLock);
        copy = parameters.copyState();
    }
    auto settings = copy.getChildWithName (StateKeys::settings);
    if (! settings.isValid())
    {
        settings = juce::ValueTree (StateKeys::settings);
        copy.appendChild (settings, nullptr);
    }
    for (int i = 0; i < values.getNumProperties(); ++i)
        settings.setProperty (values.getPropertyName (i), values.getProperty (values.getPropertyName (i)), nullptr);

    if (const auto xml = copy.createXml())
    {
        destData.reset();
        copyXmlToBinary (*xml, destData);
    }
}

void MainProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::Logger::writeToLog (ProcessorTexts::logSetState);

    // A project file is outside input: whatever is refused is logged and leaves the instance as
    // it was.
    const auto xml = data != nullptr && sizeInBytes > 0 ? getXmlFromBinary (data, sizeInBytes) : nullptr;
    if (xml == nullptr)
    {
        juce::Logger::writeToLog (ProcessorTexts::logStateNotReadable);
        return;
    }
    if (! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
    {
        juce::Logger::writeToLog (ProcessorTexts::logStateWrongRoot + xml->getTagName().substring (0, 64).quoted());
        return;
    }

    const auto restored = juce::ValueTree::fromXml (*xml);
    const auto settings = restored.getChildWithName (StateKeys::settings);
    if (! settings.isValid())
    {
        juce::Logger::writeToLog (ProcessorTexts::logStateNoSettings);
        return;
    }
    if (const int version = (int) settings.getProperty (StateKeys::version, 0); version < minimumStateVersion)
    {
        juce::Logger::writeToLog (ProcessorTexts::logStateOldVersion + juce::String::toHexString (version));
        return;
    }

    checkRestoredValues (restored);

    const juce::ScopedLock rackGuard (session.rackLock);
    parameters.replaceState (restored); // under the store's lock

    const auto now = juce::Time::currentTimeMillis();
    const auto age = now - (juce::int64) parameters.state.getChildWithName (StateKeys::settings)
                                             .getProperty (StateKeys::timestamp, (juce::int64) 0);

    auto rack = parameters.state.getChildWithName (StateKeys::rack);
    if (! rack.isValid())
    {
        rack = juce::ValueTree (StateKeys::rack);
        parameters.state.appendChild (rack, nullptr);
    }

    // A state from the future is old too: a project file is outside input, and its time stamp
    // must not make every later load count as a copy of a running instance.
    if (! Session::isFreshStateAge (age))
    {
        if (age < 0)
            juce::Logger::writeToLog (ProcessorTexts::logStateFromFuture);
        // an old state (a project loaded later) starts with an empty rack
        for (int i = rack.getNumChildren(); --i >= 0;)
            rack.removeChild (i, nullptr);
        return;
    }

    // a fresh state (the host copied or re-created a running instance) keeps its rack, its
    // server and its connection
    session.restoreConnectionState (parameters.state);
}

void MainProcessor::checkRestoredValues (const juce::ValueTree& restored)
{
    // The store reads each "PARAM" child's value as it stands; a value that is not a number, or
    // outside the parameter's range, would reach the parameter (and the server) unchecked.
    constexpr int maxNamed = 20;
    juce::StringArray notTaken;
    int count = 0;
    for (int i = 0; i < restored.getNumChildren(); ++i)
    {
        auto child = restored.getChild (i);
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;
        auto* param = parameters.getParameter (child["id"].toString());
        if (param == nullptr)
            continue;

        // The conversion the store itself makes of the saved text.
        const auto saved = (float) child["value"];
        const auto& range = param->getNormalisableRange();
        const char* what = nullptr;
        float value = saved;
        if (! std::isfinite (saved))
        {
            value = param->convertFrom0to1 (param->getDefaultValue());
            what = ProcessorTexts::stateValueNotFinite;
        }
        else if (saved < range.start || saved > range.end)
        {
            value = juce::jlimit (range.start, range.end, saved);
            what = ProcessorTexts::stateValueClamped;
        }
        if (what == nullptr)
            continue;

        child.setProperty ("value", value, nullptr);
        if (++count <= maxNamed)
            notTaken.add (param->paramID + " (" + what + ")");
    }
    if (count == 0)
        return;
    if (count > maxNamed)
        notTaken.add ("and " + juce::String (count - maxNamed) + " more");
    juce::Logger::writeToLog (ProcessorTexts::logStateValuesNotTaken + notTaken.joinIntoString (", "));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MainProcessor();
}
