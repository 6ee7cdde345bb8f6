#pragma once
// Temporary stand-in for the server list, with the same interface, until it is merged.

#include "session/UserSettings.h"

class ServerList
{
public:
    explicit ServerList (UserSettings&) {}
    int getCurrentServer() const noexcept { return currentServer.load(); }
    bool setCurrentServer (int index)
    {
        if (index < 0 || index >= 2)
            return false;
        currentServer = index;
        return true;
    }

private:
    std::atomic<int> currentServer { 0 };
};
