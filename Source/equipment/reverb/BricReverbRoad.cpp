#include "equipment/reverb/BricReverbRoad.h"

#include "equipment/reverb/BricStoredSettings.h"
#include "equipment/reverb/BricTexts.h"
#include "panels/PanelTexts.h"
#include "protocol/ProtocolTexts.h"
#include "session/Session.h"

#include <stdexcept>

namespace
{
constexpr int inputGainControl = 0;

// Controls 16, 17 and 21 (Wet Mix, Dry Mix, Audio Format) travel in the system block; 1 to 15 and
// 18 to 22 in the preset block (Factory Preset names the program whose bytes it starts from).
bool isSystemControl (int control) noexcept
{
    return control == 16 || control == 17 || control == 21;
}
} // namespace

std::unique_ptr<ControlKeeper::UnitRoad> BricReverbRoad::makeRoad (Session& session, juce::AudioProcessorValueTreeState& store,
                                                                   const juce::String& unitKey,
                                                                   const ParameterRegistry::ParamList& params)
{
    if ((int) params.size() != numParams)
        return nullptr;
    for (auto* p : params)
        if (p == nullptr)
            return nullptr;
    return std::make_unique<BricReverbRoad> (session, store, unitKey, params);
}

BricReverbRoad* BricReverbRoad::findFor (const ControlKeeper& keeper, const juce::String& unitKey)
{
    return dynamic_cast<BricReverbRoad*> (keeper.findRoad (unitKey));
}

BricReverbRoad::BricReverbRoad (Session& s, juce::AudioProcessorValueTreeState& st, const juce::String& key,
                                const ParameterRegistry::ParamList& list)
    : session (s), store (st), unitKey (key), params (list)
{
    for (auto* p : params)
        ids.push_back (p->paramID);

    auto* gain = params[(size_t) inputGainControl];
    lastGain = juce::roundToInt (gain->convertFrom0to1 (gain->getValue()));

    for (const auto& id : ids)
        store.addParameterListener (id, this);
    setTicking (true);
}

BricReverbRoad::~BricReverbRoad()
{
    // Unregistering waits for a notification in progress on another thread; none comes after.
    for (const auto& id : ids)
        store.removeParameterListener (id, this);
    setTicking (false);
}

void BricReverbRoad::setTicking (bool on)
{
    if (on)
    {
        startTimer (tickTimerId, tickIntervalMs);
        startTimer (gainTimerId, gainPollMs);
    }
    else
    {
        stopTimer (tickTimerId);
        stopTimer (gainTimerId);
    }
}

void BricReverbRoad::timerCallback (int timerID)
{
    if (timerID == tickTimerId)
        tick();
    else if (timerID == gainTimerId)
        sendPendingGain();
}

//==============================================================================
void BricReverbRoad::parameterChanged (const juce::String& parameterID, float newValue)
{
    int control = -1;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == parameterID)
            control = (int) i;

    if (control == inputGainControl)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            sendGain (juce::roundToInt (newValue));
        else
            gainPending = true;
    }
    else if (control > 0)
    {
        (isSystemControl (control) ? systemPending : presetPending) = true;
    }
}

//==============================================================================
int BricReverbRoad::findEquipId() const
{
    const auto inRack = ControlKeeper::rackUnits (session, store);
    const auto it = inRack.find (unitKey);
    return it != inRack.end() ? it->second : -1;
}

void BricReverbRoad::sendPendingGain()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (! gainPending.exchange (false))
        return;
    auto* gain = params[(size_t) inputGainControl];
    sendGain (juce::roundToInt (gain->convertFrom0to1 (gain->getValue())));
}

void BricReverbRoad::sendGain (int value)
{
    if (value == lastGain)
        return;
    lastGain = value;

    const auto equipId = findEquipId();
    if (equipId < 0)
        return;
    try
    {
        if (! session.sendSetControl (equipId, inputGainControl, (double) value))
        {
            lastGain = -1; // held back: the next poll tries again
            gainPending = true;
        }
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (BricText::sendFailed + juce::String (e.what()));
        lastGain = -1;  // the unit did not get it: the next poll tries again
        gainPending = true;
    }
}

BricProgramBlocks::Sent BricReverbRoad::tick()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // While the Session holds its messages back, the blocks wait with their flags set.
    if (session.isSendingHeld())
        return BricProgramBlocks::Sent::nothing;
    std::atomic<bool>* flag = systemPending.exchange (false) ? &systemPending
                            : presetPending.exchange (false) ? &presetPending
                                                             : nullptr;
    if (flag == nullptr)
        return BricProgramBlocks::Sent::nothing;

    if (flag == &systemPending)
        BricStoredSettings::buildSystemBlock (blocks, store);
    else
        BricStoredSettings::buildPresetBlock (blocks, store);

    const auto equipId = findEquipId();
    try
    {
        const auto sent = blocks.tick ([&] (const std::uint8_t* bytes, unsigned int length) {
            if (equipId >= 0)
                session.sendMidi (equipId, 0, bytes, length);
        });
        queueFullLogged = false;
        return sent;
    }
    catch (const std::exception& e)
    {
        // A full queue keeps the block for the next tick; another failure drops it.
        if (juce::String (e.what()) == SenderText::queueFull)
        {
            *flag = true;
            if (! queueFullLogged)
                juce::Logger::writeToLog (BricText::sendFailed + juce::String (e.what()));
            queueFullLogged = true;
        }
        else
        {
            juce::Logger::writeToLog (BricText::sendFailed + juce::String (e.what()));
        }
        // The block object keeps its own flag when the sink throws: clear it, since the block is
        // built afresh when it leaves.
        blocks.tick ({});
        return BricProgramBlocks::Sent::nothing;
    }
}
