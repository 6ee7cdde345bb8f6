#pragma once

#include "codec/BaseEncoder.h"
#include "codec/Codec.h"

#include <deque>
#include <memory>
#include <vector>

struct OpusEncoder;

/** Mono Opus encoder: 20 ms frames of 960 samples at 48000 Hz, complexity 10, music signal, the
    bit rate of its CodecBitRate. Samples that do not complete a frame stay pending for the next
    call. No lock: one caller at a time. Owned by its Codec. */
class OpusEnc : public BaseEncoder
{
public:
    // [any]
    /** Throws "OPUS encoder, initialization error: " with the library's text when libopus refuses
        the rate (it takes 8, 12, 16, 24 and 48 kHz). */
    OpusEnc (double sampleRate, CodecBitDepth depth, CodecBitRate rate);
    ~OpusEnc() override;

    // [any] one caller at a time
    void Encode (const float* samples, int count, CodecPackets& packets) override;
    void Encode (const double* samples, int count, CodecPackets& packets) override;
    int GetMaxBlockSize() override { return maxBlockSize; }
    int GetFrameSize() const override { return frameSize; }

    /** Samples waiting for the next frame. */
    int getPendingCount() const { return static_cast<int> (pendingSamples.size()); }

    static constexpr int maxBlockSize = 5760;
    static constexpr int maxPacketBytes = 4000;

private:
    static constexpr int conversionSize = 8192;

    [[maybe_unused]] int bitDepth; // kept, not used
    int frameSize = 960;
    std::vector<float> conversion;
    std::vector<float> frame;
    std::deque<float> pendingSamples;
    OpusEncoder* encoder = nullptr;
};
