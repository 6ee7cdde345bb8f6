#pragma once

#include "ClientAudioMsgs.h"

#include <string>
#include <vector>

namespace audioserver
{
/** Builds the messages the server sends on its own account: unit and slot meters, queue
    reports and returned audio. Shared by the live session, the echo and the garbage faults, so
    that a fault frame is built the same way as the real one. Stateless. */
struct ServerMessages
{
    using Msg = ClientAudio::msg_base;

    static Msg indicator (int equipId, int index, double value, const std::string& display = {});
    static Msg slotMeter (int slot, float left, float right, bool clipLeft, bool clipRight);
    static Msg queueSize (const std::vector<double>& fillMs, bool underflow = false);
    static Msg audio (int channel, std::string data);
};
} // namespace audioserver
