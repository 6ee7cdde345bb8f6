#pragma once

#include "codec/Codec.h"

#include <juce_core/juce_core.h>

#include "audio/SpscRing.h"

#include <zita-resampler/resampler.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** One host input channel on its way to the audio server: the ring that the audio thread fills
    with the channel's input, and the resampler, encoder and work area with which the streaming
    timer turns what waits in the ring into packets at the transmit rate.

    Ownership: made by Session::reset and held through std::shared_ptr by ClientToServer; the
    streaming timer shares it while it works on it. */
class ClientToServerChan
{
public:
    static constexpr int ringCapacity = 480000;
    static constexpr int scratchSize = 65536;
    static constexpr int inputPlaces = 16384;                      // taken samples: 0 to 16383
    static constexpr int outputPlaces = scratchSize - inputPlaces;  // converted: from 16384 on

    /** Sets the resampler up for the two rates and primes it. Throws what the Codec throws. */
    ClientToServerChan (double clientRate, double transmitRate, CodecType type, CodecBitDepth depth,
                        CodecBitRate bitRate);

    // [Session] the streaming timer, under encodeLock
    /** The most samples one pass may take so that their conversion fits the work area. */
    int maxTakePerPass() const noexcept;

    /** Takes up to `maxCount` samples from the ring, converts them to the transmit rate and
        encodes them; appends one packet per finished frame. Returns the count taken. */
    int takeAndEncode (int maxCount, CodecPackets& packets);

    bool hasFilter() const noexcept { return resampler.inpsize() > 0; }

    // [audio]
    /** Pushes a block of input into the ring (as much as fits) and counts it. Returns the count. */
    size_t pushInput (const float* samples, size_t count) noexcept
    {
        const auto pushed = ring.push (samples, count);
        inputCount.store (inputCount.load (std::memory_order_relaxed) + (int64_t) pushed, std::memory_order_relaxed);
        return pushed;
    }

    /** [any] Input samples that have not left as packets yet (in the ring, the resampler or a
        frame the encoder has not finished), at the host rate. */
    int64_t unsentCount() const noexcept
    {
        return inputCount.load (std::memory_order_relaxed) - sentCount.load (std::memory_order_acquire);
    }

    /** [any] The samples that have left as packets, at the transmit rate. */
    int64_t transmittedCount() const noexcept { return transmitted.load (std::memory_order_acquire); }

    /** The millisecond counter at the streaming timer's last visit; the channel's making before
        the first. */
    int64_t lastRetrieveMs = (int64_t) juce::Time::getMillisecondCounter();
    std::unique_ptr<float[]> scratch;
    std::shared_ptr<Codec> codec;
    const double clientRate;
    const double transmitRate;
    Resampler resampler;
    // [audio] writer; [Session] reader
    SpscRing<float> ring { (size_t) ringCapacity };

private:
    std::atomic<int64_t> inputCount { 0 };   // [audio] writes: samples pushed since the reset
    int64_t encodedFrames = 0;               // [Session] packets handed back by the encoder
    std::atomic<int64_t> sentCount { 0 };    // [Session] writer: the samples those packets carry, at the host rate
    std::atomic<int64_t> transmitted { 0 };  // [Session] writer: the same, at the transmit rate

    JUCE_DECLARE_NON_COPYABLE (ClientToServerChan)
};
