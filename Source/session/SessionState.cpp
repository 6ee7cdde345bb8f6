// The Session's part of the saved host state: the chosen server and the open connection.
#include "session/Session.h"

#include "protocol/Sender.h"

void Session::saveConnectionState (juce::ValueTree settings) const
{
    settings.setProperty ("server", serverList.getCurrentServer(), nullptr);
    settings.setProperty ("connected", isConnected(), nullptr);
}

void Session::restoreConnectionState (juce::ValueTree state)
{
    const auto settings = state.getChildWithName ("settings");

    // A project file is outside input: its server position may not fit this machine's list.
    const int numServers = (int) serverList.getServers().size();
    const int saved = (int) settings.getProperty ("server", 0);
    setCurrentServer (juce::jlimit (0, juce::jmax (0, numServers - 1), saved));

    if ((bool) settings.getProperty ("connected", false))
        tryToConnect();

    std::vector<Messages::RackRow> rows;
    {
        const juce::ScopedLock sl (rackLock);
        auto rack = state.getOrCreateChildWithName ("rack", nullptr);
        for (const auto& pos : rack)
            rows.push_back ({ (int) pos.getProperty ("left", 0), (int) pos.getProperty ("right", 0) });
    }
    auto message = Messages::makeConfigure (rows);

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
