// The Session's part of the saved host state: the chosen server and the open connection.
#include "session/Session.h"

#include "params/StateKeys.h"
#include "protocol/Sender.h"

void Session::saveConnectionState (juce::ValueTree settings) const
{
    settings.setProperty (StateKeys::server, serverList.getCurrentServer(), nullptr);
    settings.setProperty (StateKeys::connected, isConnected(), nullptr);
}

void Session::restoreConnectionState (juce::ValueTree state)
{
    const auto settings = state.getChildWithName (StateKeys::settings);

    // A project file is outside input: its server position may not fit this machine's list.
    const int numServers = (int) serverList.getServers().size();
    const int saved = (int) settings.getProperty (StateKeys::server, 0);
    setCurrentServer (juce::jlimit (0, juce::jmax (0, numServers - 1), saved));

    if ((bool) settings.getProperty (StateKeys::connected, false))
        tryToConnect();

    auto message = Messages::makeConfigure (readRackRows (state));

    // A counted reference: a loss on the Session thread cannot free the Sender meanwhile.
    auto current = getSender();
    if (current == nullptr || offline.getState() == Offline::RECEIVING)
        return;
    try
    {
        current->send (std::move (message));
    }
    catch (const std::exception& e)
    {
        log ("exception: " + juce::String (e.what()));
    }
}
