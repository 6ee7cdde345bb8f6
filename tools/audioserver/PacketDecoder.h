#pragma once

#include "CodecSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace audioserver
{
/** Decodes one mono stream packet by packet: one Opus packet, or one FLAC frame without stream
    header. A packet that does not decode yields nothing and leaves the decoder ready for the
    next one. Owned by its EchoPath; used by one connection's reader thread. */
class PacketDecoder
{
public:
    virtual ~PacketDecoder() = default;

    // [network] reader thread
    /** Appends the packet's samples (nominal range -1..1) to out; false if it did not decode. */
    virtual bool decode (const std::string& packet, std::vector<float>& out) = 0;

    /** Throws std::runtime_error when the settings cannot be decoded. */
    static std::unique_ptr<PacketDecoder> create (const CodecSettings& settings);
};
} // namespace audioserver
