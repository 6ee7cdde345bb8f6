#pragma once

#include "CodecSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace audioserver
{
/** Encodes one mono stream into packets the client decodes one at a time: 960-sample Opus
    packets, or FLAC frames of 860 (16-bit) or 540 (24-bit) samples without stream header.
    Samples that do not complete a packet wait for the next call.
    Owned by its EchoPath; used by one connection's reader thread. */
class PacketEncoder
{
public:
    virtual ~PacketEncoder() = default;

    // [network] reader thread
    virtual void encode (const float* samples, int count, std::vector<std::string>& packets) = 0;

    /** Throws std::runtime_error when the settings cannot be encoded. */
    static std::unique_ptr<PacketEncoder> create (const CodecSettings& settings);
};
} // namespace audioserver
