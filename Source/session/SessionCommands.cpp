// The Session's outgoing commands: the rack configuration, control changes and MIDI blocks.
// Transport commands (sendAudioCmd) live with the other operations.
#include "session/Session.h"

#include "params/StateKeys.h"
#include "protocol/Sender.h"

const char* const Session::resetOnConfigSites[2] = { "Halden Studios", "Ostrava Sound" };

void Session::sendConfig()
{
    configure (true);
}

void Session::configure (bool applyResetRule)
{
    if (connectionState < connected)
        return;

    std::vector<Messages::RackRow> rows;
    if (treeState != nullptr)
        rows = readRackRows (treeState->state);

    // While a result arrives the configuration is kept and sent, as the rack is then, once it
    // has come; the reset rule applies now all the same.
    if (isResultArriving())
    {
        holdSettings (true);
    }
    else
    {
        configHeld = false; // this one carries the rack as it is now
        resetIdleTimers();
        sendIfAllowed (Messages::makeConfigure (rows));
    }

    const auto name = getServerName();
    if (applyResetRule && ! rows.empty() && (name == resetOnConfigSites[0] || name == resetOnConfigSites[1]))
        reset (true);
}

std::vector<Messages::RackRow> Session::readRackRows (juce::ValueTree state)
{
    const juce::ScopedLock sl (rackLock);
    auto rack = state.getOrCreateChildWithName (StateKeys::rack, nullptr);
    std::vector<Messages::RackRow> rows;
    rows.reserve ((size_t) rack.getNumChildren());
    for (const auto& pos : rack)
        rows.push_back ({ (int) pos.getProperty (StateKeys::left, 0), (int) pos.getProperty (StateKeys::right, 0) });
    return rows;
}

bool Session::sendSetControl (int equipId, int ctrlId, double value)
{
    if (connectionState < connected)
        return true;
    // Held back, the caller keeps the control for later: the idle timers are left as they are
    // (a result being received has them stopped) and the log shows only what went.
    if (isSendingHeld())
        return false;

    resetIdleTimers();
    if (! sendIfAllowed (Messages::makeSetControl (equipId, ctrlId, (float) value)))
        return false;
    log ("set control, equipId: " + juce::String (equipId) + ", ctrlId: " + juce::String (ctrlId)
         + ", value: " + juce::String (value));
    return true;
}

void Session::sendMidi (int equipId, int channel, const unsigned char* data, unsigned int length)
{
    if (connectionState < connected)
        return;

    log ("send midi, equipId: " + juce::String (equipId) + ", channel: " + juce::String (channel));
    sendIfAllowed (Messages::makeMidiCmd (equipId, data, data != nullptr ? (size_t) length : 0));
}
