#pragma once

#include "PacketDecoder.h"

#include <opus/opus.h>

namespace audioserver
{
/** One Opus packet at a time, mono, no forward error correction. The first samples it decodes,
    as many as the client's encoder looks ahead, are dropped, so that the decoded stream lines up
    with what the client encoded (as the client's own decoder does with the server's stream).
    Owned by its EchoPath. */
class OpusPacketDecoder : public PacketDecoder
{
public:
    explicit OpusPacketDecoder (int sampleRate);

    /** The look-ahead of an encoder made as the client makes its own, at this rate. */
    static int encoderLookahead (int sampleRate);
    ~OpusPacketDecoder() override;

    // [network] reader thread
    bool decode (const std::string& packet, std::vector<float>& out) override;

private:
    OpusDecoder* handle = nullptr;
    int skipSamples = 0;
    std::vector<float> frame = std::vector<float> (5760);
};
} // namespace audioserver
