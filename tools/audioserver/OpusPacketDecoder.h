#pragma once

#include "PacketDecoder.h"

#include <opus/opus.h>

namespace audioserver
{
/** One Opus packet at a time, mono, no forward error correction. Owned by its EchoPath. */
class OpusPacketDecoder : public PacketDecoder
{
public:
    explicit OpusPacketDecoder (int sampleRate);
    ~OpusPacketDecoder() override;

    // [network] reader thread
    bool decode (const std::string& packet, std::vector<float>& out) override;

private:
    OpusDecoder* handle = nullptr;
    std::vector<float> frame = std::vector<float> (5760);
};
} // namespace audioserver
