#pragma once
// Temporary stand-in for the server list, until it is merged.

#include "session/UserSettings.h"

class ServerList
{
public:
    explicit ServerList (UserSettings&) {}
    int currentServer = 0;
};
