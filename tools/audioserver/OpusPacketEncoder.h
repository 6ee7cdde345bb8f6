#pragma once

#include "PacketEncoder.h"

#include <opus/opus.h>

namespace audioserver
{
/** Mono Opus packets of 960 samples, music signal, the bit rate the client asked for.
    Owned by its EchoPath. */
class OpusPacketEncoder : public PacketEncoder
{
public:
    static constexpr int frameSize = 960;

    OpusPacketEncoder (int sampleRate, int bitRate);
    ~OpusPacketEncoder() override;

    // [network] reader thread
    void encode (const float* samples, int count, std::vector<std::string>& packets) override;

private:
    OpusEncoder* handle = nullptr;
    std::vector<float> pending;
    std::vector<unsigned char> packet = std::vector<unsigned char> (4000);
};
} // namespace audioserver
