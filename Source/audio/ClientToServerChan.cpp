#include "audio/ClientToServerChan.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr unsigned halfFilterLength = 48;
}

ClientToServerChan::ClientToServerChan (double clientRateIn, double transmitRateIn, CodecType type,
                                        CodecBitDepth depth, CodecBitRate bitRate)
    : scratch (new float[(size_t) scratchSize]()),
      clientRate (clientRateIn),
      transmitRate (transmitRateIn)
{
    resampler.setup ((unsigned) (int) clientRate, (unsigned) (int) transmitRate, 1, halfFilterLength);
    juce::Logger::writeToLog (" C->S, client: " + juce::String (clientRate) + ", transmit: " + juce::String (transmitRate));

    codec = std::make_shared<Codec> (transmitRate, type, depth, bitRate);

    if (hasFilter())
    {
        // The filter's history starts full of zeros, so that the first converted sample lines up
        // with the first input sample.
        const int k = resampler.inpsize() / 2 - 1;
        juce::Logger::writeToLog (" C->S, conv prebuffer: " + juce::String (k));
        resampler.inp_count = (unsigned) k;
        resampler.inp_data = nullptr;
        resampler.out_count = 1000;
        resampler.out_data = nullptr;
        resampler.process();
    }
}

int ClientToServerChan::maxTakePerPass() const noexcept
{
    if (clientRate == transmitRate || clientRate <= 0.0)
        return inputPlaces;
    // ceil (ratio × n) + 2 converted samples must fit the places from 16384 on.
    const auto fitting = (int) std::floor ((outputPlaces - 3) * clientRate / transmitRate);
    return std::clamp (fitting, 0, inputPlaces);
}

int ClientToServerChan::takeAndEncode (int maxCount, CodecPackets& packets)
{
    const int n = (int) ring.pop (scratch.get(), (size_t) std::min (maxCount, maxTakePerPass()));
    if (n <= 0)
        return 0;

    const auto before = packets.size();
    if (clientRate != transmitRate)
    {
        if (! hasFilter())
            return n; // a rate pair the resampler refused: nothing leaves for this channel

        const auto outCount = (unsigned) (std::ceil (transmitRate / clientRate * n) + 2.0);
        float* out = scratch.get() + inputPlaces;
        resampler.inp_count = (unsigned) n;
        resampler.inp_data = scratch.get();
        resampler.out_count = outCount;
        resampler.out_data = out;
        resampler.process();
        const int converted = (int) (outCount - resampler.out_count);
        if (converted > 0)
            codec->Encode (out, converted, packets);
    }
    else
    {
        codec->Encode (scratch.get(), n, packets);
    }

    // What has left as packets, counted once the packets exist: the server can have answered no
    // more than that.
    encodedFrames += (int64_t) (packets.size() - before);
    const auto carried = encodedFrames * codec->encoder->GetFrameSize();
    sentCount.store (clientRate == transmitRate ? carried
                                                : (int64_t) std::llround ((double) carried * clientRate / transmitRate),
                     std::memory_order_release);
    transmitted.store (carried, std::memory_order_release);
    return n;
}
