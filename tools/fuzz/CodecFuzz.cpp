// libFuzzer entry for the decoders: the first byte picks the decoder (FLAC 16 bit, FLAC 24 bit or
// Opus, float or double output), the rest is one packet. Built with clang and
// -fsanitize=fuzzer,address,undefined against the core library.

#include "codec/Codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
/** The most samples one packet can give: a FLAC frame header declares at most 65536, and an Opus
    packet holds at most 120 ms (5760 samples at 48 kHz). */
size_t maxSamplesFor (uint8_t selector)
{
    return selector % 3 == 2 ? 5760u : 65536u;
}

Codec& codecFor (uint8_t selector)
{
    // Kept for the whole run, so that a bad packet's effect on the next one is exercised too.
    static Codec flac16 (48000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS);
    static Codec flac24 (48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
    static Codec opus (48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_512K);
    switch (selector % 3)
    {
        case 0: return flac16;
        case 1: return flac24;
        default: return opus;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& codec = codecFor (data[0]);
    const auto* packet = reinterpret_cast<const char*> (data + 1);
    const int length = static_cast<int> (size - 1);
    const size_t maxSamples = maxSamplesFor (data[0]);
    if ((data[0] & 0x80) != 0)
    {
        std::vector<double> out;
        codec.Decode (packet, length, out);
        if (out.size() > maxSamples)
            std::abort();
    }
    else
    {
        std::vector<float> out;
        codec.Decode (packet, length, out);
        if (out.size() > maxSamples)
            std::abort();
    }
    return 0;
}
