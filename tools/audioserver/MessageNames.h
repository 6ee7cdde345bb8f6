#pragma once

#include <array>
#include <cstring>
#include <string>

namespace audioserver
{
/** Names of the envelope's message types, in value order, as they appear in the record file and
    in fault triggers. Stateless. */
struct MessageNames
{
    static constexpr std::array<const char*, 23> names {
        "CONN_REQ",      "CONN_RSP",       "STATUS_REQ",   "STATUS_RSP",        "CONFIGURE",
        "SET_CODEC",     "AUDIO_CMD",      "SET_CONTROL",  "INDICATOR",         "AUDIO",
        "QUEUE_SIZE",    "MODIFY_QUEUE_SIZE", "ERROR_MESSAGE", "CAPTURE_CMD",   "PING_REQ",
        "PING_RSP",      "CLIENT_INFO",    "SET_AUDIO_LINK", "AUDIO_LINK_IND",  "OFFLINE",
        "OFFLINE_AUDIO", "CRASH_INFO",     "MIDI_CMD" };

    static std::string nameOf (int type)
    {
        if (type >= 0 && type < (int) names.size())
            return names[(size_t) type];
        return "UNKNOWN_" + std::to_string (type);
    }

    /** The type value for a name, or -1. */
    static int typeOf (const std::string& name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i])
                return (int) i;
        return -1;
    }
};
} // namespace audioserver
